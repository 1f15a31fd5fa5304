/*
 * Turns the outcome of a bridge call into a GVariant and sends it as the reply to the WebKit
 * message that asked. A failure becomes a reject with the error text, a string travels as raw
 * bytes, and any other value becomes JSON whose long top-level strings ride beside it. Encoding
 * runs on the thread that answers; only the send is handed to the main thread.
 */
#include "reply.hpp"

#include <memory>
#include <string>

#include "boxed.hpp"
#include "bridge_protocol.hpp"
#include "gobject_ptr.hpp"
#include "main_thread.hpp"

namespace tessavin::shell {
namespace {

// The variant holds its own reference to the bytes. Any byte sequence is a well-formed `ay`, so
// TRUE spares GLib the check.
GVariant* bytes_variant(std::string text) {
    g_autoptr(GBytes) bytes = bytes_of(std::move(text));
    return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
}

// Without `raw_texts` a fresh empty array fills the third place, so the reply has the type
// (uaya(say)) for every kind. The tuple takes over the floating children.
GVariant* reply_variant(bridge::ReplyKind kind, std::string bytes,
                        GVariant* raw_texts = g_variant_new_array(G_VARIANT_TYPE("(say)"), nullptr,
                                                                  0)) {
    GVariant* children[] = {g_variant_new_uint32(kind), bytes_variant(std::move(bytes)), raw_texts};
    return g_variant_new_tuple(children, 3);
}

// Moves the long text members of an object out of it, leaving null in their place.
GVariant* take_raw_texts(Json& value) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(say)"));
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            // A text of exactly kRawTextLength bytes is moved out; strings nested deeper stay in
            // the JSON.
            if (!member.is_string() ||
                member.get_ref<std::string&>().size() < bridge::kRawTextLength) {
                continue;
            }
            g_variant_builder_add_value(
                &builder, g_variant_new("(@s@ay)", g_variant_new_string(key.c_str()),
                                        bytes_variant(std::move(member.get_ref<std::string&>()))));
            member = nullptr;
        }
    }
    return g_variant_builder_end(&builder);
}

struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

}  // namespace

GVariant* encode_reply(Outcome outcome) {
    if (!outcome.ok()) return reply_variant(bridge::kReject, outcome.error());
    Json value = std::move(outcome).value();
    if (value.is_string()) {
        return reply_variant(bridge::kResolveString, std::move(value.get_ref<std::string&>()));
    }
    // Must run before dump(): {"a": <long text>, "n": 1} is then written as {"a":null,"n":1}, with
    // the pair ("a", bytes) in the array.
    GVariant* raw_texts = take_raw_texts(value);
    return reply_variant(bridge::kResolveJson,
                         value.dump(-1, ' ', false, Json::error_handler_t::replace), raw_texts);
}

Responder::Sink reply_sink(WebKitUserMessage* message) {
    std::shared_ptr<WebKitUserMessage> held(WEBKIT_USER_MESSAGE(g_object_ref(message)),
                                            GObjectUnref{});
    return [held](Outcome outcome) {
        // Sinking the floating reference gives the shared pointer one of its own to release.
        std::shared_ptr<GVariant> parameters(g_variant_ref_sink(encode_reply(std::move(outcome))),
                                             GVariantUnref{});
        run_on_main_thread([held, parameters] {
            webkit_user_message_send_reply(
                held.get(), webkit_user_message_new(bridge::kCallMessage, parameters.get()));
        });
    };
}

}  // namespace tessavin::shell
