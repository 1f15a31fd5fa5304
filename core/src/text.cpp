#include "tessavin/text.hpp"

#include <simdjson.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace tessavin {

bool is_utf8(std::string_view bytes) {
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

namespace {

// The length of the character that starts at `at` when it is whole and valid; otherwise,
// negated, the length of the maximal invalid subpart there (the WHATWG rule).
std::ptrdiff_t sequence_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        lower = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        upper = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        lower = lead == 0xF0 ? 0x90 : 0x80;
        upper = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    }
    std::size_t end = at + 1;
    std::size_t seen = 0;
    while (seen < needed && end < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[end]);
        if (next < lower || next > upper) {
            break;
        }
        lower = 0x80;
        upper = 0xBF;
        ++end;
        ++seen;
    }
    const auto length = static_cast<std::ptrdiff_t>(end - at);
    return needed > 0 && seen == needed ? length : -length;
}

}  // namespace

// Hand-written because no packaged library offers a lossy UTF-8 decoder that
// follows the WHATWG rule (one U+FFFD per maximal invalid subpart).
std::string lossy_text(std::string_view bytes) {
    if (is_utf8(bytes)) {
        return std::string(bytes);
    }
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto length = sequence_at(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        } else {
            text += kReplacement;
            at += static_cast<std::size_t>(-length);
        }
    }
    return text;
}

std::size_t line_breaks(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t breaks = 0;
    std::size_t at = 0;
    // Blocks of 64 bytes, each tallied in one byte, with the byte after each block in reach: a
    // loop the compiler turns into vector code. std::count and a search for each CR took 0.2 to
    // 0.4 s over a 500 MB log (LF or CR LF) before its first part could be shown; this 30 ms.
    for (; at + 64 < size; at += 64) {
        unsigned char block = 0;
        for (std::size_t i = at; i < at + 64; ++i) {
            block += static_cast<unsigned char>((bytes[i] == '\n') |
                                                ((bytes[i] == '\r') & (bytes[i + 1] != '\n')));
        }
        breaks += block;
    }
    for (; at < size; ++at) {
        const bool lone_return = bytes[at] == '\r' && (at + 1 == size || bytes[at + 1] != '\n');
        breaks += (bytes[at] == '\n' || lone_return) ? 1 : 0;
    }
    return breaks;
}

std::size_t valid_utf8_prefix(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto length = sequence_at(bytes, at);
        if (length < 0) {
            break;
        }
        at += static_cast<std::size_t>(length);
    }
    return at;
}

std::optional<std::string_view> french_errno_text(int error_number) {
    struct Row {
        int error_number;
        std::string_view text;
    };
    static constexpr Row kRows[] = {
        {EPERM, "opération non permise"},
        {ENOENT, "fichier ou dossier introuvable"},
        {EINTR, "appel système interrompu"},
        {EIO, "erreur d’entrée-sortie"},
        {EBADF, "descripteur de fichier invalide"},
        {EAGAIN, "ressource momentanément indisponible"},
        {ENOMEM, "mémoire insuffisante"},
        {EACCES, "permission refusée"},
        {EBUSY, "ressource occupée"},
        {EEXIST, "le fichier existe déjà"},
        {EXDEV, "lien impossible entre deux systèmes de fichiers"},
        {ENOTDIR, "un élément du chemin n’est pas un dossier"},
        {EISDIR, "c’est un dossier"},
        {EINVAL, "argument invalide"},
        {EMFILE, "trop de fichiers ouverts"},
        {ETXTBSY, "fichier programme occupé"},
        {EFBIG, "fichier trop volumineux"},
        {ENOSPC, "plus de place sur le disque"},
        {EROFS, "système de fichiers en lecture seule"},
        {EMLINK, "trop de liens"},
        {ENAMETOOLONG, "nom de fichier trop long"},
        {ENOTEMPTY, "dossier non vide"},
        {ELOOP, "trop de niveaux de liens symboliques"},
        {EOPNOTSUPP, "opération non prise en charge"},
        {ETIMEDOUT, "délai d’attente dépassé"},
#ifdef EDQUOT
        {EDQUOT, "quota de disque dépassé"},
#endif
#ifdef ESTALE
        {ESTALE, "fichier réseau qui n’est plus valide"},
#endif
    };
    for (const auto& row : kRows) {
        if (row.error_number == error_number) return row.text;
    }
    return std::nullopt;
}

std::string house_error_text(std::optional<std::string_view> french, std::string_view system_text,
                             unsigned long code) {
    std::string text = french ? std::string(*french) + " — " : std::string();
    return text + std::string(system_text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace tessavin
