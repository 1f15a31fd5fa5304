#include <uriparser/Uri.h>

#include "tessavin/text.hpp"
#include "uri.hpp"

namespace tessavin {
namespace {

// Percent-decodes one path segment; the bytes may be any, not only UTF-8.
std::string percent_decoded(std::string segment) {
    segment.push_back('\0');
    const char* end = uriUnescapeInPlaceExA(segment.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    segment.resize(static_cast<std::size_t>(end - segment.data()));
    return segment;
}

}  // namespace

std::optional<std::string> file_url_to_path(std::string_view url) {
    const auto parts = detail::parse_uri(url);
    if (!parts || detail::ascii_lowercase(parts->scheme) != "file" || parts->userinfo ||
        !parts->port.empty() || !parts->rooted_path) {
        return std::nullopt;
    }
    if (parts->host && !parts->host->empty() &&
        detail::ascii_lowercase(*parts->host) != "localhost") {
        return std::nullopt;
    }
    std::string path;
    for (const auto& segment : parts->path_segments) {
        const auto decoded = percent_decoded(segment);
        // An encoded "/" or NUL would name another file than the URL's segments say.
        if (decoded.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
            return std::nullopt;
        }
        path += '/';
        path += decoded;
    }
    if (path.empty()) {
        path.push_back('/');
    }
    return path;
}

}  // namespace tessavin
