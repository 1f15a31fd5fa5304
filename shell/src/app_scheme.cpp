#include "app_scheme.hpp"

#include <string>

#include "boxed.hpp"
#include "tessavin/config.hpp"
#include "tessavin/start_page.hpp"

namespace tessavin::shell {
namespace {

void finish(WebKitURISchemeRequest* request, int status, const char* reason,
            const char* content_type, std::string body) {
    g_autoptr(GBytes) bytes = bytes_of(std::move(body));
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

bool addressed_to_app_host(WebKitURISchemeRequest* request) {
    g_autoptr(GUri) uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    return uri != nullptr && g_strcmp0(g_uri_get_host(uri), config::kAppHost.data()) == 0;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<std::string> body;
    if (addressed_to_app_host(request) && path != nullptr) body = packed_file(path);
    if (!body) {
        finish(request, 404, "Not Found", "text/plain", "Not Found");
        return;
    }
    finish(request, 200, "OK", "text/html", *std::move(body));
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
    const std::string scheme(config::kAppScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
    // The scheme is the application's alone: web pages can neither frame it nor navigate to
    // it (local, and shown only by its own pages), while the window still loads the start
    // page. Secure, like the https editor page it hands over to.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace tessavin::shell
