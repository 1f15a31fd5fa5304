#include "opener_address.hpp"

#include <glib.h>

#include <algorithm>

#include "tessavin/permissions.hpp"

namespace tessavin::shell {
namespace {

// Printable ASCII only. Whitespace and control characters could split the address into
// more arguments or header lines in a handler. Raw non-ASCII is refused too rather than left
// to each handler's idea of its encoding: pages hand over addresses as the browser writes
// them, with the host in punycode and everything else percent-encoded.
bool printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F;
    });
}

// "attach" or "attachment", in any case and however the name is percent-encoded.
bool is_attachment_field(std::string_view field) {
    const std::string_view name = field.substr(0, field.find('='));
    g_autofree char* decoded =
        g_uri_unescape_segment(name.data(), name.data() + name.size(), nullptr);
    if (decoded == nullptr) {
        return true;  // a name with an encoded NUL: not worth keeping
    }
    g_strstrip(decoded);
    return g_ascii_strcasecmp(decoded, "attach") == 0 ||
           g_ascii_strcasecmp(decoded, "attachment") == 0;
}

// The header fields of a mailto query, in order and with their separators, without the
// attachment fields: a page must not have the mail program attach a local file. Fields are
// split at ";" as well as "&", as some mail programs do.
std::string without_attachments(std::string_view query) {
    std::string kept;
    bool first = true;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find_first_of("&;", start), query.size());
        const std::string_view field = query.substr(start, end - start);
        if (!is_attachment_field(field)) {
            if (!first) {
                kept += query[start - 1];
            }
            kept += field;
            first = false;
        }
        start = end + 1;
    }
    return kept;
}

}  // namespace

std::optional<std::string> opener_address(std::string_view url, const ScopeValues* scope) {
    if (url.empty() || !printable_ascii(url)) {
        return std::nullopt;
    }
    // Escapes are kept as written: decoding "%26" or "%2F" would change the address.
    g_autoptr(GUri) parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (parsed == nullptr) {
        return std::nullopt;
    }
    const std::string_view scheme = g_uri_get_scheme(parsed);  // lower-cased by GUri
    if (scheme == "http" || scheme == "https") {
        const char* host = g_uri_get_host(parsed);
        if (host == nullptr || *host == '\0') {
            return std::nullopt;
        }
    } else if (scheme == "mailto") {
        // Some mail programs read header fields after any "?", the fragment's included; a
        // fragment means nothing in a mailto address, so it goes.
        const char* query = g_uri_get_query(parsed);
        const std::string fields = query != nullptr ? without_attachments(query) : std::string();
        GUri* cleaned =
            g_uri_build(g_uri_get_flags(parsed), "mailto", g_uri_get_userinfo(parsed),
                        g_uri_get_host(parsed), g_uri_get_port(parsed), g_uri_get_path(parsed),
                        fields.empty() ? nullptr : fields.c_str(), nullptr);
        g_uri_unref(parsed);
        parsed = cleaned;
    }
    g_autofree char* address = g_uri_to_string(parsed);
    // The host's escapes are decoded when parsing ("%20" becomes a space): check the result too.
    if (!printable_ascii(address) || scope == nullptr || !scope->allows(address)) {
        return std::nullopt;
    }
    return std::string(address);
}

}  // namespace tessavin::shell
