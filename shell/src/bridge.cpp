#include "bridge.hpp"

#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "bridge_protocol.hpp"
#include "call_message.hpp"
#include "reply.hpp"
#include "tessavin/config.hpp"

namespace tessavin::shell {
namespace {

void on_document_gone(WebKitUserMessage* message, const Bridge& bridge) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kDocumentGoneSignature))) {
        return;
    }
    const char* document = nullptr;
    g_variant_get(parameters, "(&s)", &document);
    bridge.forget_document(document);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    const auto& bridge = *static_cast<const Bridge*>(data);
    const char* message_name = webkit_user_message_get_name(message);
    if (g_strcmp0(message_name, bridge::kDocumentGoneMessage) == 0) {
        on_document_gone(message, bridge);
        return FALSE;  // no answer: the web process does not wait for one
    }
    if (g_strcmp0(message_name, bridge::kCallMessage) != 0) {
        return FALSE;
    }
    Responder responder(reply_sink(message));
    auto call = decode_call_message(webkit_user_message_get_parameters(message));
    if (!call) {
        responder.respond(Outcome::failure("malformed call"));
        return TRUE;
    }

    try {
        bridge.handle(
            {call->frame_uri, call->document_origin, call->document, std::string(call->name),
             call->args_json, call->long_texts.get(), webkit_user_message_get_fd_list(message)},
            std::move(responder));
    } catch (const std::exception&) {
        // Out of memory on a huge call: its responder, unwound, has rejected it.
    }
    return TRUE;
}

}  // namespace

void Bridge::connect(WebKitWebView* web_view) {
    g_signal_connect(web_view, "user-message-received", G_CALLBACK(on_user_message), this);
    // A web process that ended took all its documents with it, unannounced. The window keeps
    // its lock: it loads the editor again as the same window (web_process_restarts.hpp).
    g_signal_connect(
        web_view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
            static_cast<const Bridge*>(data)->documents_.forget_all();
        }),
        this);
}

void Bridge::handle(IncomingCall incoming, Responder responder) const {
    // A document with an opaque origin (sandboxed frame, data: URL), or one that is no
    // longer its frame's current document, is remote whatever the frame's address says.
    const std::string_view page_url = judged_address(incoming.frame_uri, incoming.document_origin);
    constexpr std::string_view kLabel = config::kMainWindowLabel;  // the only window and view
    const auto admission = permissions_.check(incoming.name, CallSite{page_url, kLabel, kLabel});
    if (!admission) {
        responder.respond(Outcome::failure(refusal_message(incoming.name)));
        return;
    }

    auto args = parse_arguments(incoming.args_json, incoming.long_texts, incoming.files);
    if (!args.ok()) {
        responder.respond(Outcome::failure("invalid args for command `" + incoming.name +
                                           "`: " + args.failure().reason));
        return;
    }

    if (DialogGate::shows_dialog(incoming.name)) {
        auto admitted = dialogs_.enter(incoming.name, std::move(responder));
        if (!admitted) return;
        responder = *std::move(admitted);
    }
    calls_.route({std::move(incoming.name), std::move(args).value(), std::move(responder),
                  std::string(incoming.document), admission->service_scope});
}

}  // namespace tessavin::shell
