/*
 * Serves the page's requests to read, save and stream text files, each answered with JSON or a
 * French failure message. A save gets its bytes from bytes_to_save, writes them under an optional
 * condition on the file found, then keeps the replaced text. A streamed opening reserves a place
 * in the state's TextStreams, reads and checks the file, fills the place and answers with the
 * first part; read_text_stream fetches the following ones. An opening that fails after its
 * reservation gives the place back.
 */
#include <string>
#include <string_view>

#include "platform.hpp"
#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"
#include "tessavin/text.hpp"
#include "tessavin/text_encoding.hpp"

namespace tessavin {
namespace {

std::string read_failure_message(std::string_view path, std::string_view reason) {
    return "Lecture impossible de " + lossy_text(path) + " : " + std::string(reason);
}

// The failure of a read of `path` as the page gets it: "Lecture impossible de {path} : {why}".
auto reading(std::string_view path) {
    // The lambda holds a view, not a copy, so it must be used while the path's text still exists,
    // as in the map_failure calls below.
    return [path](Failure failure) {
        failure.reason = read_failure_message(path, failure.reason);
        return failure;
    };
}

// "Écriture impossible : {why}"
Failure writing(Failure failure) {
    failure.reason = "Écriture impossible : " + failure.reason;
    return failure;
}

std::string undecodable_reason(Encoding encoding) {
    return "le texte n’a pas pu être converti depuis " + std::string(info(encoding).label);
}

// Stateful encodings are read, not written: the text does not say which escape sequences
// the file used, so a save could not give back its bytes.
std::string read_only_reason(Encoding encoding) {
    const std::string label(info(encoding).label);
    return "un fichier en " + label +
           " s’ouvre en lecture seule : ses séquences d’échappement ne " +
           "seraient pas réécrites à l’identique ; enregistrez-le avec un autre encodage (UTF-8)";
}

Json unencodable_json(const Unencodable& unencodable) {
    Json where = Json::object();
    where["character"] = unencodable.character;
    where["codePoint"] = unencodable.code_point;
    where["line"] = unencodable.line;
    where["column"] = unencodable.column;
    Json answer = Json::object();
    answer["unencodable"] = std::move(where);
    return answer;
}

// A count as the messages write it: digits in groups of three ("12 345 678").
std::string grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right, so the offsets still to come are not shifted by the separators, which
    // take several bytes each. "12345678" gets one at 5, then one at 2, and stops with "12" in
    // front; "123" gets none.
    for (auto at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, "\u202F");
    }
    return digits;
}

Json part_json(TextStreams::Part part) {
    Json answer = Json::object();
    answer["text"] = std::move(part.text);
    answer["loaded"] = part.loaded;
    answer["size"] = part.size;
    answer["done"] = part.done;
    return answer;
}

std::string too_many_streams_reason() {
    return "trop de fichiers en cours d’ouverture (" +
           std::to_string(TextStreams::kMaxOpenPerDocument) + " au plus)";
}

// The last return stands outside the switch so that each path through the function gives a text,
// and serves DocumentGone.
std::string refusal_reason(TextStreams::Refusal refusal) {
    switch (refusal) {
        case TextStreams::Refusal::TooManyStreams:
            return too_many_streams_reason();
        case TextStreams::Refusal::TooManyBytes:
            return "trop de texte en cours d’ouverture dans la fenêtre (" +
                   size_text(TextStreams::kMaxHeldBytes) +
                   " au plus à la fois) ; réessayez quand les fichiers ouverts ont fini de "
                   "s’afficher";
        case TextStreams::Refusal::DocumentGone:
            break;
    }
    return "la page qui l’a demandé a été fermée";
}

// Reads and checks the file, then gives it the stream's place taken for it.
Outcome read_into_stream(AppState& state, std::string_view document, std::string_view place,
                         const std::string& path, std::optional<Encoding> forced) {
    // The order matters from here on: the size limit, the line count and the encoding all need the
    // bytes, which are moved into the stream by fill.
    auto bytes = TRY(read_file_bytes(path, TextStreams::kMaxFileSize).map_failure(reading(path)));
    const auto most = TextStreams::most_lines(bytes.size());
    // A text has one line more than it has breaks: "a\nb" has one break and two lines, and an
    // empty file counts as one line. The limit grows out of the file's size, and is checked before
    // any decoding.
    if (const auto lines = line_breaks(bytes) + 1; lines > most) {
        return Outcome::failure(read_failure_message(path, "fichier trop long (" + grouped(lines) +
                                                               " lignes ; " + grouped(most) +
                                                               " au plus pour sa taille)"));
    }
    const auto [encoding, unsure] = TRY(detect_encoding(bytes, forced).map_failure(reading(path)));
    auto [id, first] =
        TRY(state.streams()
                .fill(document, place, std::move(bytes), encoding)
                .map_failure([path](TextStreams::Refusal refusal) {
                    return Failure{read_failure_message(path, refusal_reason(refusal))};
                }));
    // The bytes have already been handed to the stream here; open_text_stream_in closes it when it
    // sees this failure.
    if (first.undecodable) {
        return Outcome::failure(read_failure_message(path, undecodable_reason(encoding)));
    }
    Json answer = part_json(std::move(first));
    answer["stream"] = std::move(id);
    answer["encoding"] = std::string(info(encoding).name);
    // Present only when the encoding is a doubtful guess, so the page must take a missing key as
    // sure.
    if (unsure) answer["unsure"] = true;
    // Speaks of the file's permissions alone; whether the encoding can be saved is a separate
    // matter, told by "saves" in text_encodings.
    answer["writable"] = may_write(path);
    return Outcome::success(std::move(answer));
}

}  // namespace

Outcome read_text_file(const std::string& path) {
    return Json(TRY(read_utf8_file(path, TextStreams::kMaxFileSize).map_failure(reading(path))));
}

Outcome write_text_file(const std::string& path, std::string_view content) {
    TRY(write_file_in_place(path, content).map_failure(writing));
    return Outcome::success(nullptr);
}

// The bytes come back as a view, either of `content` or of `encoded`, so both must outlive its
// use. The failure side holds a finished Outcome to be returned as it is, and that Outcome may
// itself be a success.
Result<std::string_view, Outcome> bytes_to_save(std::string_view content, Encoding encoding,
                                                std::string& encoded) {
    if (!is_utf8(content)) {
        return Outcome::failure("Écriture impossible : " + std::string(kInvalidUtf8Reason));
    }
    // Refused before any conversion, even for a text that the encoding could hold.
    if (!saves_in(info(encoding))) {
        return Outcome::failure("Écriture impossible : " + std::string(read_only_reason(encoding)));
    }
    // UTF-8 is written as the page gave it, like write_text_file: no copy of a long text.
    if (encoding == Encoding::Utf8) return content;
    auto converted = encode_text(content, encoding);
    if (!converted.ok()) {
        // A character that the encoding lacks is told as data, with its line and column, so that
        // the page can point at it; the caller stops here and the file is not written.
        return Outcome::success(unencodable_json(converted.failure()));
    }
    encoded = std::move(converted).value();
    return std::string_view(encoded);
}

Outcome save_text_file(const std::string& path, std::string_view content, Encoding encoding,
                       const std::optional<Json>& expected,
                       const std::optional<std::string>& from) {
    // Declared here because `content` may become a view of it below, and is used until the
    // replaced text has been kept.
    std::string encoded;
    auto bytes = bytes_to_save(content, encoding, encoded);
    if (!bytes.ok()) return std::move(bytes).failure();
    // From here on `content` means the bytes for the disk, no longer the page's UTF-8 text; the
    // write and the history both take these.
    content = bytes.value();
    ExpectedFile expected_file;
    if (expected) {
        // A null stamp expects that there is no file: when none is found, only a null stamp
        // agrees. The stamp is captured by reference, which holds because the check is used within
        // this call. Without an expected stamp the condition stays empty.
        expected_file = [&stamp = *expected](const FileStatus* found) {
            return found == nullptr ? stamp.is_null() : stamp_of(*found) == stamp;
        };
    }
    // Made before the write, which gets its address; it is used for the history only once the new
    // text is in place.
    auto replaced = history_keeper(path, content);
    const auto written =
        TRY(write_file_in_place_if(path, content, expected_file, real_file_system(), &replaced)
                .map_failure(writing));
    Json answer = Json::object();
    // The file was not what the page expected: the answer carries the stamp of the one found, or
    // null if there is none, and is a success so that the page can decide.
    if (const auto* other = std::get_if<FoundOther>(&written)) {
        answer["changed"] = other->found ? stamp_of(*other->found) : Json(nullptr);
    } else if (const auto* put_back = std::get_if<PutBack>(&written)) {
        // A page that knows its file's stamp takes this one for the old text put back.
        if (!expected) {
            // A page that sent no stamp gets a plain failure, since it would have no use for the
            // restored file's one.
            return writing(put_back->failure);
        }
        answer["failed"] = writing(put_back->failure).reason;
        answer["stamp"] = stamp_of(put_back->file);
    } else {
        answer["stamp"] = stamp_of(std::get<FileStatus>(written));
        keep_replaced_text(path, replaced, content, from);
    }
    return Outcome::success(std::move(answer));
}

Outcome text_encodings() {
    Json list = Json::array();
    for (const auto& row : supported_encodings()) {
        list.push_back(Json{{"name", std::string(row.name)},
                            {"label", std::string(row.label)},
                            {"region", std::string(row.region)},
                            {"saves", saves_in(row)}});
    }
    return Outcome::success(std::move(list));
}

Outcome open_from_arg(AppState& state) {
    auto path = state.take_launch_path();
    // This answer names its file as text: one whose name is not UTF-8 it cannot name back.
    if (!path || !is_utf8(*path)) {
        return Outcome::success(nullptr);
    }
    // Read before the answer is built, because the path is moved into it and the failure message
    // still needs it.
    auto content =
        TRY(read_utf8_file(*path, TextStreams::kMaxFileSize).map_failure(reading(*path)));
    Json answer = Json::object();
    answer["path"] = std::move(*path);
    answer["content"] = std::move(content);
    return Outcome::success(std::move(answer));
}

// The place is reserved before the file is read, so a page with too many openings is refused
// without the cost of a read.
Outcome open_text_stream(AppState& state, std::string_view document, const std::string& path,
                         std::optional<Encoding> forced) {
    return open_text_stream_in(state, document, state.streams().reserve(document), path, forced);
}

Outcome open_text_stream_in(AppState& state, std::string_view document,
                            const std::optional<std::string>& place, const std::string& path,
                            std::optional<Encoding> forced) {
    if (!place) {
        return Outcome::failure(read_failure_message(path, too_many_streams_reason()));
    }
    Outcome opened = read_into_stream(state, document, *place, path, forced);
    if (!opened.ok()) {
        // Also needed when the stream did take the file but its first part could not be decoded.
        state.streams().close(document, *place);  // the place, if the file never took it
    }
    return opened;
}

Outcome open_launch_stream(AppState& state, std::string_view document) {
    return open_launch_stream_in(state, document, state.streams().reserve(document));
}

Outcome open_launch_stream_in(AppState& state, std::string_view document,
                              const std::optional<std::string>& place) {
    if (!place) {
        return Outcome::failure("Lecture impossible : " + too_many_streams_reason());
    }
    auto path = state.take_launch_path();
    if (!path) {
        // No file will fill the reserved place, and keeping it would count against this document's
        // limit on open streams.
        state.streams().close(document, *place);
        // A file named to be created (tessavin-notepad nouveau.txt): the page offers to.
        if (auto missing = state.take_missing_launch_path()) {
            return Outcome::success(Json{{"path", path_for_page(*missing)}, {"missing", true}});
        }
        return Outcome::success(nullptr);
    }
    // Not refused: the page shows it in the read-only view of huge files.
    if (is_past_editable_limit(*path)) {
        state.streams().close(document, *place);
        return Outcome::success(Json{{"path", path_for_page(*path)}, {"huge", true}});
    }
    Outcome opened = open_text_stream_in(state, document, place, *path);
    // No close here: open_text_stream_in has already given the place back.
    if (!opened.ok()) {
        return opened;
    }
    Json answer = std::move(opened).value();
    // Added for this way of opening alone: the page did not name the file itself, and the stream's
    // answer does not hold its path.
    answer["path"] = path_for_page(*path);
    return Outcome::success(std::move(answer));
}

Outcome read_text_stream(AppState& state, std::string_view document, std::string_view stream) {
    auto part = state.streams().next(document, stream);
    // No part means that the id is unknown for this document or that the stream has ended, so a
    // page stops asking once a part says "done".
    if (!part) {
        return Outcome::failure("Lecture impossible : flux " + std::string(stream) +
                                " inconnu ou déjà terminé");
    }
    if (part->undecodable) {
        return Outcome::failure("Lecture impossible : la suite du flux " + std::string(stream) +
                                " n’a pas pu être convertie en texte");
    }
    return Outcome::success(part_json(*std::move(part)));
}

// The answer is null whether or not the stream was still open; the page gets no word of which it
// was.
Outcome close_text_stream(AppState& state, std::string_view document, std::string_view stream) {
    state.streams().close(document, stream);
    return Outcome::success(nullptr);
}

}  // namespace tessavin
