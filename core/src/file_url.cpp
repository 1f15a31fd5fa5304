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

std::string path_for_page(std::string_view path) {
    if (is_utf8(path) || path.empty() || path.front() != '/') return std::string(path);
    const std::string bytes(path);
    // uriparser's bound for the longest URL a file name makes: every byte escaped.
    std::string url(7 + 3 * bytes.size() + 1, '\0');
    if (uriUnixFilenameToUriStringA(bytes.c_str(), url.data()) != URI_SUCCESS) return bytes;
    url.resize(std::char_traits<char>::length(url.c_str()));
    return url;
}

std::optional<std::string> path_from_page(std::string_view text) {
    if (!text.starts_with("file:")) return std::string(text);
    return file_url_to_path(text);
}

}  // namespace tessavin
