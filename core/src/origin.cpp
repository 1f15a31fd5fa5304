// Which pages count as local: the application origin and the editor page's origin.
#include "origin.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "tessavin/config.hpp"
#include "tessavin/permissions.hpp"
#include "uri.hpp"

namespace tessavin::detail {

int effective_port(std::string_view scheme, std::string_view port_text) {
    if (port_text.empty()) {
        if (scheme == "https") {
            return 443;
        }
        if (scheme == "http") {
            return 80;
        }
        return -1;
    }
    int port = -1;
    const auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // `from_chars` stops at the first non-digit without an error, so "80a" is caught by `end`; it
    // does read a minus sign, hence the lower bound. "65535" passes, "65536" gives -1.
    if (error != std::errc{} || end != port_text.data() + port_text.size() || port < 0 ||
        port > 65535) {
        return -1;
    }
    return port;
}

std::optional<WebOrigin> web_origin(std::string_view url) {
    const auto parts = parse_uri(url);
    // Credentials in an address are a classic way to dress one host up as another.
    if (!parts || !parts->host || parts->host->empty() || parts->userinfo) {
        return std::nullopt;
    }
    WebOrigin origin;
    origin.scheme = ascii_lowercase(parts->scheme);
    origin.host = ascii_lowercase(*parts->host);
    origin.port = effective_port(origin.scheme, parts->port);
    // A port of -1 has two causes: none was written and the scheme has no default, which is kept,
    // or the written one is unusable, which rejects the address.
    if (origin.port < 0 && !parts->port.empty()) {
        return std::nullopt;
    }
    return origin;
}

bool is_application_origin(const WebOrigin& origin) {
    // The shell's address is written without a port, so an explicit one makes it another origin.
    return origin.scheme == config::kAppScheme && origin.host == config::kAppHost &&
           origin.port == -1;
}

}  // namespace tessavin::detail

namespace tessavin {

std::string_view judged_address(std::string_view frame_uri, std::string_view document_origin) {
    constexpr std::string_view kOpaque = "null";
    const auto frame = detail::web_origin(frame_uri);
    const auto document = detail::web_origin(document_origin);
    // A serialised origin is scheme, host and port alone: no path, query or fragment.
    const auto authority = document_origin.find("://");
    const bool bare_origin =
        authority != std::string_view::npos &&
        document_origin.find_first_of("/?#", authority + 3) == std::string_view::npos;
    return frame && document && bare_origin && *frame == *document ? frame_uri : kOpaque;
}

std::vector<std::string> local_origins(std::string_view editor_url) {
    std::vector<std::string> origins;
    if (const auto editor = detail::web_origin(editor_url)) {
        const bool default_port =
            editor->port == -1 || editor->port == detail::effective_port(editor->scheme, "");
        const bool ipv6 = editor->host.find(':') != std::string::npos && editor->host[0] != '[';
        std::string origin = editor->scheme + "://";
        origin += ipv6 ? "[" + editor->host + "]" : editor->host;
        if (!default_port) origin += ":" + std::to_string(editor->port);
        origins.push_back(std::move(origin));
    }
    // Listed even when the editor address yields no origin, so the result is never empty.
    std::string_view application = config::kAppOrigin;
    application.remove_suffix(1);  // the trailing "/" of the address
    origins.emplace_back(application);
    return origins;
}

}  // namespace tessavin
