#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessavin::detail {

// Scheme, host and port of an address, lower-cased, with the default port made explicit.
struct WebOrigin {
    std::string scheme;
    std::string host;
    int port = -1;  // -1: the scheme has no port

    bool operator==(const WebOrigin&) const = default;
};

// The port as a number, the scheme's default when none is written; -1 when unusable.
int effective_port(std::string_view scheme, std::string_view port_text);

// Nothing for addresses without a host (about:, data:, blob:, file:///...),
// with credentials, or that do not parse.
std::optional<WebOrigin> web_origin(std::string_view url);

// tessavin://localhost, the origin under which the shell serves its packed files.
bool is_application_origin(const WebOrigin& origin);

}  // namespace tessavin::detail
