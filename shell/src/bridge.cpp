#include "bridge.hpp"

#include <exception>

#include "bridge_protocol.hpp"
#include "reply.hpp"

namespace tessavin::shell {
namespace {

// The only window and web view carry this label.
constexpr std::string_view kLabel = "main";

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), bridge::kCallMessage) != 0) {
        return FALSE;
    }
    Responder responder(reply_sink(message));
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kCallSignature))) {
        responder.respond(Outcome::failure("malformed call"));
        return TRUE;
    }
    const char* frame_uri = nullptr;
    const char* origin = nullptr;
    const char* name = nullptr;
    g_autoptr(GVariant) args = nullptr;
    g_variant_get(parameters, "(&s&s&s@ay)", &frame_uri, &origin, &name, &args);
    gsize args_size = 0;
    const auto* args_data =
        static_cast<const char*>(g_variant_get_fixed_array(args, &args_size, sizeof(char)));

    try {
        static_cast<const Bridge*>(data)->handle(
            {frame_uri, origin, name, std::string_view(args_data, args_size)},
            std::move(responder));
    } catch (const std::exception&) {
        // Out of memory on a huge call: its responder, unwound, has rejected it.
    }
    return TRUE;
}

}  // namespace

void Bridge::connect(WebKitWebView* web_view) {
    g_signal_connect(web_view, "user-message-received", G_CALLBACK(on_user_message), this);
}

void Bridge::handle(IncomingCall incoming, Responder responder) const {
    responder.set_operation(incoming.name);
    // A document with an opaque origin (sandboxed frame, data: URL) is remote
    // whatever its address says.
    const std::string_view page_url = incoming.document_origin == bridge::kOpaqueOrigin
                                          ? std::string_view(bridge::kOpaqueOrigin)
                                          : incoming.frame_uri;
    if (!permissions_.check(incoming.name, CallSite{page_url, kLabel, kLabel})) {
        responder.respond(Outcome::failure(refusal_message(incoming.name)));
        return;
    }

    Json args = Json::parse(incoming.args_json, nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
        responder.respond(Outcome::failure("invalid args for command `" + incoming.name +
                                           "`: the arguments must be a JSON object"));
        return;
    }

    if (ShellServices::offers(incoming.name)) {
        services_.call({std::move(incoming.name), std::move(args), std::move(responder)});
        return;
    }
    Call call{std::move(incoming.name), std::move(args), std::move(responder)};
    if (!dispatcher_.dispatch(call)) {
        call.responder.respond(Outcome::failure(unknown_command_message(call.name)));
    }
}

}  // namespace tessavin::shell
