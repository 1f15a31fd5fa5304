#include "bridge.hpp"

#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "bridge_protocol.hpp"
#include "reply.hpp"
#include "shared_text.hpp"

namespace tessavin::shell {
namespace {

// The only window and web view carry this label.
constexpr std::string_view kLabel = "main";

// Puts the long text members, read from the call's memory file, into the arguments.
std::optional<std::string> add_long_texts(Json& args, GVariant* long_texts, GUnixFDList* files) {
    const auto count = g_variant_n_children(long_texts);
    if (count == 0) return std::nullopt;
    std::vector<const char*> keys;  // borrowed from `long_texts`
    std::vector<SharedTexts::Span> spans;
    keys.reserve(count);
    spans.reserve(count);
    GVariantIter members;
    g_variant_iter_init(&members, long_texts);
    const char* key = nullptr;
    guint64 offset = 0;
    guint64 length = 0;
    while (g_variant_iter_next(&members, "(&stt)", &key, &offset, &length)) {
        keys.push_back(key);
        spans.push_back({offset, length});
    }

    const int fd = files != nullptr ? g_unix_fd_list_get(files, 0, nullptr) : -1;
    if (fd < 0) return std::string("the long texts are missing");
    auto mapped = SharedTexts::map(fd, spans);
    if (auto* refused = std::get_if<RefusedText>(&mapped)) return std::move(refused->reason);
    const auto& texts = std::get<SharedTexts>(mapped);
    for (std::size_t index = 0; index < keys.size(); ++index) {
        args[keys[index]] = std::string(texts.text(index));
    }
    return std::nullopt;
}

// The call's arguments, or what is wrong with them. The bridge script always sends JSON;
// it can still be unreadable here, as a string holding a lone UTF-16 surrogate is. The long
// text members beside it are well-formed text, converted to UTF-8 by the engine.
std::variant<Json, std::string> parse_arguments(const Bridge::IncomingCall& incoming) {
    try {
        Json args = Json::parse(incoming.args_json);
        if (!args.is_object()) return std::string("the arguments must be a JSON object");
        if (auto problem = add_long_texts(args, incoming.long_texts, incoming.files)) {
            return *std::move(problem);
        }
        return args;
    } catch (const Json::parse_error& error) {
        const std::string_view description = error.what();
        const auto tag_end = description.find("] ");
        return std::string(tag_end == std::string_view::npos ? description
                                                             : description.substr(tag_end + 2));
    }
}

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
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kCallSignature))) {
        responder.respond(Outcome::failure("malformed call"));
        return TRUE;
    }
    const char* frame_uri = nullptr;
    const char* origin = nullptr;
    const char* document = nullptr;
    const char* name = nullptr;
    g_autoptr(GVariant) args = nullptr;
    g_autoptr(GVariant) long_texts = nullptr;
    g_variant_get(parameters, "(&s&s&s&s@ay@a(stt))", &frame_uri, &origin, &document, &name, &args,
                  &long_texts);
    gsize args_size = 0;
    const auto* args_data =
        static_cast<const char*>(g_variant_get_fixed_array(args, &args_size, sizeof(char)));

    try {
        bridge.handle({frame_uri, origin, document, name, std::string_view(args_data, args_size),
                       long_texts, webkit_user_message_get_fd_list(message)},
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
    // A document with an opaque origin (sandboxed frame, data: URL), or one that is no
    // longer its frame's current document, is remote whatever the frame's address says.
    const std::string_view page_url = judged_address(incoming.frame_uri, incoming.document_origin);
    if (!permissions_.check(incoming.name, CallSite{page_url, kLabel, kLabel})) {
        responder.respond(Outcome::failure(refusal_message(incoming.name)));
        return;
    }

    auto args = parse_arguments(incoming);
    if (const auto* problem = std::get_if<std::string>(&args)) {
        responder.respond(
            Outcome::failure("invalid args for command `" + incoming.name + "`: " + *problem));
        return;
    }

    if (ShellServices::offers(incoming.name)) {
        services_.call(
            {std::move(incoming.name), std::get<Json>(std::move(args)), std::move(responder)});
        return;
    }
    Call call{std::move(incoming.name), std::get<Json>(std::move(args)), std::move(responder),
              std::string(incoming.document)};
    if (!dispatcher_.dispatch(call)) {
        call.responder.respond(Outcome::failure(unknown_command_message(call.name)));
    }
}

void Bridge::forget_document(std::string_view document) const {
    dispatcher_.forget_document(document);
}

}  // namespace tessavin::shell
