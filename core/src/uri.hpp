#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessavin::detail {

// The parts of an absolute URI (RFC 3986), as written: nothing is decoded or lower-cased.
struct UriParts {
    std::string scheme;
    std::optional<std::string> userinfo;
    std::optional<std::string> host;  // absent when the URI has no authority
    std::string port;
    bool rooted_path = false;  // the path starts with "/"
    std::vector<std::string> path_segments;
};

// Nothing when the text is not an absolute URI.
std::optional<UriParts> parse_uri(std::string_view text);

std::string ascii_lowercase(std::string_view text);

}  // namespace tessavin::detail
