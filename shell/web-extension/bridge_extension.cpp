// Web process side of the bridge: gives every frame its page scripts and a native
// call function that sends each call to the shell together with that frame's address.

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge_protocol.hpp"
#include "text_sharing.hpp"

namespace tessavin::embedded {
std::string_view bridge_js();
std::string_view opener_links_js();
std::string_view dialogs_js();
std::string_view global_core_js();
std::string_view global_dialog_js();
std::string_view global_opener_js();
}  // namespace tessavin::embedded

namespace {

namespace embedded = tessavin::embedded;
namespace bridge = tessavin::bridge;
namespace extension = tessavin::extension;

struct PageScript {
    std::string_view (*source)();
    const char* uri;
};

// Run in this order after the bridge, each handed the frame's invoke function.
constexpr PageScript kPageScripts[] = {
    {embedded::opener_links_js, "tessavin-shell:///opener-links.js"},
    {embedded::dialogs_js, "tessavin-shell:///dialogs.js"},
    {embedded::global_core_js, "tessavin-shell:///global-core.js"},
    {embedded::global_dialog_js, "tessavin-shell:///global-dialog.js"},
    {embedded::global_opener_js, "tessavin-shell:///global-opener.js"},
};

// What a frame's native call function knows about its caller.
struct FrameBinding {
    GWeakRef page;
    WebKitFrame* frame;  // owned
    std::string origin;  // the document's origin, read before any page script ran

    FrameBinding(WebKitWebPage* web_page, WebKitFrame* web_frame, std::string document_origin)
        : frame(WEBKIT_FRAME(g_object_ref(web_frame))), origin(std::move(document_origin)) {
        g_weak_ref_init(&page, web_page);
    }
    ~FrameBinding() {
        g_weak_ref_clear(&page);
        g_object_unref(frame);
    }
    FrameBinding(const FrameBinding&) = delete;
    FrameBinding& operator=(const FrameBinding&) = delete;
};

// The promise functions of one call waiting for the shell's reply.
struct PendingCall {
    JSCValue* resolve;  // owned
    JSCValue* reject;   // owned

    PendingCall(JSCValue* on_resolve, JSCValue* on_reject)
        : resolve(JSC_VALUE(g_object_ref(on_resolve))),
          reject(JSC_VALUE(g_object_ref(on_reject))) {}
    ~PendingCall() {
        g_object_unref(resolve);
        g_object_unref(reject);
    }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
};

// GVariant strings must be valid UTF-8; page text may not be.
GVariant* utf8_string_variant(const char* text) {
    if (text == nullptr) return g_variant_new_string("");
    if (g_utf8_validate(text, -1, nullptr)) return g_variant_new_string(text);
    g_autofree char* valid = g_utf8_make_valid(text, -1);
    return g_variant_new_string(valid);
}

void settle(JSCValue* function, JSCValue* value) {
    g_autoptr(JSCValue) result =
        jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    jsc_context_clear_exception(jsc_value_get_context(function));
}

void reject_with(const PendingCall& call, const char* message) {
    g_autoptr(JSCValue) text = jsc_value_new_string(jsc_value_get_context(call.reject), message);
    settle(call.reject, text);
}

// Puts the long text members that travelled raw back into the parsed object.
void set_raw_texts(JSCValue* object, GVariant* raw_texts) {
    if (!jsc_value_is_object(object)) return;
    GVariantIter members;
    g_variant_iter_init(&members, raw_texts);
    const char* key = nullptr;
    GVariant* text = nullptr;
    while (g_variant_iter_loop(&members, "(&s@ay)", &key, &text)) {
        g_autoptr(GBytes) bytes = g_variant_get_data_as_bytes(text);
        g_autoptr(JSCValue) value =
            jsc_value_new_string_from_bytes(jsc_value_get_context(object), bytes);
        jsc_value_object_set_property(object, key, value);
    }
}

void deliver_reply(const PendingCall& call, WebKitUserMessage* reply) {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    if (parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kReplySignature))) {
        reject_with(call, "malformed reply from the shell");
        return;
    }
    guint32 kind = 0;
    g_autoptr(GVariant) body = nullptr;
    g_autoptr(GVariant) raw_texts = nullptr;
    g_variant_get(parameters, "(u@ay@a(say))", &kind, &body, &raw_texts);
    g_autoptr(GBytes) bytes = g_variant_get_data_as_bytes(body);
    JSCContext* context = jsc_value_get_context(call.resolve);

    switch (kind) {
        case bridge::kResolveString: {
            g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context, bytes);
            settle(call.resolve, value);
            return;
        }
        case bridge::kResolveJson: {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            const std::string json(data == nullptr ? "" : data, size);
            g_autoptr(JSCValue) value = jsc_value_new_from_json(context, json.c_str());
            set_raw_texts(value, raw_texts);
            settle(call.resolve, value);
            return;
        }
        case bridge::kReject: {
            g_autoptr(JSCValue) message = jsc_value_new_string_from_bytes(context, bytes);
            settle(call.reject, message);
            return;
        }
        default:
            reject_with(call, "malformed reply from the shell");
    }
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (reply == nullptr) {
        reject_with(*call, error != nullptr ? error->message : "no reply from the shell");
        return;
    }
    deliver_reply(*call, reply);
}

// The long text members: "a(stt)" of member names and where each one's UTF-8 text lies in
// the memory file added to `files`; or why they could not be shared. No file without texts.
std::variant<GVariant*, std::string> long_texts_variant(JSCValue* keys, JSCValue* texts,
                                                        GUnixFDList* files) {
    g_autoptr(GVariantBuilder) builder = g_variant_builder_new(G_VARIANT_TYPE("a(stt)"));
    std::optional<extension::SharedTextFile> file;
    for (guint index = 0; jsc_value_is_array(keys) && jsc_value_is_array(texts); ++index) {
        g_autoptr(JSCValue) key = jsc_value_object_get_property_at_index(keys, index);
        g_autoptr(JSCValue) text = jsc_value_object_get_property_at_index(texts, index);
        if (!jsc_value_is_string(key) || !jsc_value_is_string(text)) break;
        if (!file) {
            auto created = extension::SharedTextFile::create();
            if (auto* problem = std::get_if<std::string>(&created)) return std::move(*problem);
            file.emplace(std::get<extension::SharedTextFile>(std::move(created)));
        }
        auto span = file->append(text);
        if (auto* problem = std::get_if<std::string>(&span)) return std::move(*problem);
        const auto [offset, length] = std::get<extension::TextSpan>(span);
        g_autofree char* key_text = jsc_value_to_string(key);
        g_variant_builder_add_value(
            builder, g_variant_new("(@stt)", utf8_string_variant(key_text), offset, length));
    }
    if (file) {
        if (auto problem = file->seal()) return *std::move(problem);
        g_autoptr(GError) error = nullptr;
        if (g_unix_fd_list_append(files, file->fd(), &error) < 0) {
            return std::string(error->message);
        }
    }
    return g_variant_builder_end(builder);
}

// native(name, argsJson, rawKeys, rawTexts, resolve, reject): called by the bridge script only.
void native_call(JSCValue* name, JSCValue* args_json, JSCValue* raw_keys, JSCValue* raw_texts,
                 JSCValue* resolve, JSCValue* reject, gpointer data) {
    auto* binding = static_cast<FrameBinding*>(data);
    auto call = std::make_unique<PendingCall>(resolve, reject);
    g_autoptr(WebKitWebPage) page = WEBKIT_WEB_PAGE(g_weak_ref_get(&binding->page));
    if (page == nullptr) {
        reject_with(*call, "the page is closed");
        return;
    }

    g_autoptr(GUnixFDList) files = g_unix_fd_list_new();
    auto long_texts = long_texts_variant(raw_keys, raw_texts, files);
    if (const auto* problem = std::get_if<std::string>(&long_texts)) {
        reject_with(*call, ("the text could not be handed to the shell: " + *problem).c_str());
        return;
    }
    g_autofree char* name_text = jsc_value_to_string(name);
    g_autoptr(GBytes) args = jsc_value_to_string_as_bytes(args_json);
    GVariant* parameters = g_variant_new(
        "(@s@s@s@ay@a(stt))", utf8_string_variant(webkit_frame_get_uri(binding->frame)),
        utf8_string_variant(binding->origin.c_str()), utf8_string_variant(name_text),
        g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, args, TRUE),
        std::get<GVariant*>(long_texts));
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        bridge::kCallMessage, parameters, g_unix_fd_list_get_length(files) > 0 ? files : nullptr);
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, call.release());
}

std::string document_origin(JSCContext* context) {
    g_autoptr(JSCValue) origin = jsc_context_get_value(context, "origin");
    if (!jsc_value_is_string(origin)) return bridge::kOpaqueOrigin;
    g_autofree char* text = jsc_value_to_string(origin);
    return text != nullptr ? text : bridge::kOpaqueOrigin;
}

// Evaluates a script that is one function expression and calls it with `argument`.
JSCValue* run_page_script(JSCContext* context, std::string_view source, const char* uri,
                          JSCValue* argument) {
    g_autoptr(JSCValue) function = jsc_context_evaluate_with_source_uri(
        context, source.data(), static_cast<gssize>(source.size()), uri, 1);
    if (jsc_context_get_exception(context) != nullptr || !jsc_value_is_function(function)) {
        jsc_context_clear_exception(context);
        return nullptr;
    }
    JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
    jsc_context_clear_exception(context);
    return result;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* binding = new FrameBinding(page, frame, document_origin(context));
    g_autoptr(JSCValue) native = jsc_value_new_function(
        context, "native", G_CALLBACK(native_call), binding,
        [](gpointer data) { delete static_cast<FrameBinding*>(data); }, G_TYPE_NONE, 6,
        JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE,
        JSC_TYPE_VALUE);

    g_autoptr(JSCValue) invoke =
        run_page_script(context, embedded::bridge_js(), "tessavin-shell:///bridge.js", native);
    if (invoke == nullptr || !jsc_value_is_function(invoke)) return;
    for (const auto& script : kPageScripts) {
        g_autoptr(JSCValue) ignored = run_page_script(context, script.source(), script.uri, invoke);
    }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
