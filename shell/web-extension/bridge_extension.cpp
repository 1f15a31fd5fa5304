// Web process side of the bridge: gives every document its page scripts and a native call
// function that sends each call to the shell with the calling document's origin, the
// frame's address and the document's token.

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "big_buffers.hpp"
#include "boxed.hpp"
#include "bridge_protocol.hpp"
#include "gobject_ptr.hpp"
#include "page_scripts.hpp"
#include "tessavin/call_names.hpp"
#include "text_sharing.hpp"

namespace {

namespace embedded = tessavin::embedded;
namespace bridge = tessavin::bridge;
namespace extension = tessavin::extension;
using tessavin::box;
using tessavin::boxed;
using tessavin::destroy_box;
using tessavin::GObjectPtr;
using tessavin::ref_object;
using tessavin::unbox;

// The bridge script first, then the others, each handed the document's invoke function.
constexpr auto& kBridgeScript = embedded::kPageScripts[0];
constexpr auto kOtherScripts = std::span(embedded::kPageScripts).subspan(1);

// One document's hold on the bridge, kept alive by that document's native call function.
// A call is carried for its document only while the document is its frame's current one:
// a function kept by another document, or called while its own document unloads, speaks
// for no document at all.
struct DocumentBinding {
    mutable GWeakRef page;  // mutable: reading a weak reference takes its lock
    mutable GWeakRef frame;
    std::string origin;         // the document's origin, read before any page script ran
    std::string token;          // names the document to the shell; never shown to page scripts
    bool hidden = false;        // from its pagehide until a pageshow brings it back
    bool replaced = false;      // another document took its frame: for good
    std::size_t in_flight = 0;  // its calls waiting for the shell's reply
    std::size_t texts_in_flight = 0;  // of them, those that sent a memory file

    DocumentBinding(WebKitWebPage* web_page, WebKitFrame* web_frame, std::string document_origin)
        : origin(std::move(document_origin)), token(random_token()) {
        g_weak_ref_init(&page, web_page);
        g_weak_ref_init(&frame, web_frame);
    }
    ~DocumentBinding() {
        g_weak_ref_clear(&page);
        g_weak_ref_clear(&frame);
    }
    DocumentBinding(const DocumentBinding&) = delete;
    DocumentBinding& operator=(const DocumentBinding&) = delete;

    static std::string random_token() {
        g_autofree char* uuid = g_uuid_string_random();
        return uuid;
    }
};

using BindingRef = std::shared_ptr<DocumentBinding>;

// The local pages' origins, as the shell handed them at the start (the web process's main
// thread only). None handed: every call is refused here, and the shell would refuse them too.
std::vector<std::string>& local_origins() {
    static std::vector<std::string> origins;
    return origins;
}

bool is_local_origin(std::string_view origin) {
    const auto& local = local_origins();
    return std::find(local.begin(), local.end(), origin) != local.end();
}

// Each frame's current document, by frame id (the web process's main thread only).
std::unordered_map<guint64, std::weak_ptr<DocumentBinding>>& current_documents() {
    static std::unordered_map<guint64, std::weak_ptr<DocumentBinding>> documents;
    return documents;
}

// Tells the shell to drop what it keeps for the document (its open streams).
void announce_gone(const DocumentBinding& binding) {
    g_autoptr(WebKitWebPage) page = WEBKIT_WEB_PAGE(g_weak_ref_get(&binding.page));
    if (page == nullptr) return;
    WebKitUserMessage* message = webkit_user_message_new(
        bridge::kDocumentGoneMessage, g_variant_new("(s)", binding.token.c_str()));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

// `caller_realm` is the script context the call came from: the binding's own document,
// since only that document's bridge script holds the native function.
bool speaks_for_current_document(const DocumentBinding& binding, JSCContext* caller_realm) {
    if (binding.hidden || binding.replaced) return false;
    g_autoptr(WebKitFrame) frame = WEBKIT_FRAME(g_weak_ref_get(&binding.frame));
    if (frame == nullptr) return false;
    // Contexts are unique per global object while in use, so the same document compares equal.
    g_autoptr(JSCContext) current =
        webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    return current == caller_realm;
}

// Counts a call among its document's calls waiting for the shell, for as long as it lives.
class InFlight {
  public:
    InFlight() = default;
    InFlight(BindingRef binding, bool with_texts)
        : binding_(std::move(binding)), with_texts_(with_texts) {
        ++binding_->in_flight;
        if (with_texts_) ++binding_->texts_in_flight;
    }
    InFlight(InFlight&&) noexcept = default;  // leaves the other one counting nothing
    InFlight& operator=(InFlight&& other) noexcept {
        std::swap(binding_, other.binding_);
        std::swap(with_texts_, other.with_texts_);
        return *this;
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    ~InFlight() {
        if (binding_ == nullptr) return;
        --binding_->in_flight;
        if (with_texts_) --binding_->texts_in_flight;
    }

  private:
    BindingRef binding_;
    bool with_texts_ = false;
};

// The promise functions of one call waiting for the shell's reply, and the bridge script's
// function that turns UTF-8 bytes into a string.
struct PendingCall {
    GObjectPtr<JSCValue> resolve;
    GObjectPtr<JSCValue> reject;
    GObjectPtr<JSCValue> decode;
    InFlight waiting;  // counted once the call is sent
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
    g_autoptr(JSCValue) text =
        jsc_value_new_string(jsc_value_get_context(call.reject.get()), message);
    settle(call.reject.get(), text);
}

// A text of the reply as a string of the page. A long one (a file's text) goes through the
// bridge script's decoder, which keeps a text that fits in Latin-1 at one byte a character:
// the engine's string from UTF-8 takes two as soon as one character is not ASCII, and a big
// file's lines keep the representation of the text they were cut from.
JSCValue* reply_text(const PendingCall& call, JSCContext* context, GBytes* bytes) {
    gsize size = 0;
    const void* data = g_bytes_get_data(bytes, &size);
    if (size < bridge::kRawTextLength) return jsc_value_new_string_from_bytes(context, bytes);
    // A copy in the engine's own memory: the web process aborts when an array buffer lends
    // memory from outside the engine.
    g_autoptr(JSCValue) array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
    gsize length = 0;
    if (void* target = jsc_value_typed_array_get_data(array, &length); length == size) {
        std::memcpy(target, data, size);
        JSCValue* text =
            jsc_value_function_call(call.decode.get(), JSC_TYPE_VALUE, array, G_TYPE_NONE);
        jsc_context_clear_exception(context);
        if (text != nullptr && jsc_value_is_string(text)) return text;
        g_clear_object(&text);
    }
    return jsc_value_new_string_from_bytes(context, bytes);
}

// Puts the long text members that travelled raw back into the parsed object.
void set_raw_texts(const PendingCall& call, JSCValue* object, GVariant* raw_texts) {
    if (!jsc_value_is_object(object)) return;
    GVariantIter members;
    g_variant_iter_init(&members, raw_texts);
    const char* key = nullptr;
    GVariant* text = nullptr;
    while (g_variant_iter_loop(&members, "(&s@ay)", &key, &text)) {
        g_autoptr(GBytes) bytes = g_variant_get_data_as_bytes(text);
        g_autoptr(JSCValue) value = reply_text(call, jsc_value_get_context(object), bytes);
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
    JSCContext* context = jsc_value_get_context(call.resolve.get());

    switch (kind) {
        case bridge::kResolveString: {
            g_autoptr(JSCValue) value = reply_text(call, context, bytes);
            settle(call.resolve.get(), value);
            return;
        }
        case bridge::kResolveJson: {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            const std::string json(data == nullptr ? "" : data, size);
            g_autoptr(JSCValue) value = jsc_value_new_from_json(context, json.c_str());
            set_raw_texts(call, value, raw_texts);
            settle(call.resolve.get(), value);
            return;
        }
        case bridge::kReject: {
            g_autoptr(JSCValue) message = jsc_value_new_string_from_bytes(context, bytes);
            settle(call.reject.get(), message);
            return;
        }
        default:
            reject_with(call, "malformed reply from the shell");
    }
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    const auto call = unbox<PendingCall>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (reply == nullptr) {
        reject_with(*call, error != nullptr ? error->message : "no reply from the shell");
        return;
    }
    deliver_reply(*call, reply);
}

// The long text members of a call as the bridge script hands them over.
struct RawTexts {
    JSCValue* keys;     // member names
    JSCValue* texts;    // their texts
    JSCValue* lengths;  // each text's length in UTF-16 units, as the page script saw it
};

// The length of an array the bridge script made: its own `length`, which no page script
// can change (an index past it could reach the array prototype, which a page can).
guint array_length(JSCValue* array) {
    if (!jsc_value_is_array(array)) return 0;
    g_autoptr(JSCValue) length = jsc_value_object_get_property(array, "length");
    const double value = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    return value > 0 && value <= G_MAXUINT32 ? static_cast<guint>(value) : 0;
}

// The long text members: "a(stt)" of member names and where each one's UTF-8 text lies in
// the memory file added to `files`; or why they could not be shared. No file without texts.
std::variant<GVariant*, std::string> long_texts_variant(const RawTexts& raw, GUnixFDList* files) {
    g_autoptr(GVariantBuilder) builder = g_variant_builder_new(G_VARIANT_TYPE("a(stt)"));
    std::optional<extension::SharedTextFile> file;
    const guint count = array_length(raw.keys);
    if (array_length(raw.texts) != count || array_length(raw.lengths) != count) {
        return std::string("the long texts do not match their names");
    }
    for (guint index = 0; index < count; ++index) {
        g_autoptr(JSCValue) key = jsc_value_object_get_property_at_index(raw.keys, index);
        g_autoptr(JSCValue) text = jsc_value_object_get_property_at_index(raw.texts, index);
        g_autoptr(JSCValue) length = jsc_value_object_get_property_at_index(raw.lengths, index);
        if (!jsc_value_is_string(key) || !jsc_value_is_string(text) ||
            !jsc_value_is_number(length)) {
            return std::string("a long text is not a string");
        }
        if (!file) {
            auto created = extension::SharedTextFile::create();
            if (auto* problem = std::get_if<std::string>(&created)) return std::move(*problem);
            file.emplace(std::get<extension::SharedTextFile>(std::move(created)));
        }
        auto span = file->append(text, jsc_value_to_double(length));
        if (auto* problem = std::get_if<std::string>(&span)) return std::move(*problem);
        const auto [offset, size] = std::get<extension::TextSpan>(span);
        g_autofree char* key_text = jsc_value_to_string(key);
        g_variant_builder_add_value(
            builder, g_variant_new("(@stt)", utf8_string_variant(key_text), offset, size));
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

// The operation name as the shell would receive it (valid UTF-8), of a name no longer than
// kMaxNameBytes; of a longer one, only enough of its start to name it in a refusal.
struct OperationName {
    std::string text;
    bool too_long = false;
};

OperationName operation_name(JSCValue* name) {
    g_autofree char* text = jsc_value_to_string(name);
    std::string_view written(text != nullptr ? text : "");
    const bool too_long = written.size() > bridge::kMaxNameBytes;
    if (too_long) {
        // The last character shown ends at most 3 bytes past the shown bytes.
        written = written.substr(0, tessavin::kShownNameBytes + 3);
    }
    g_autofree char* valid = g_utf8_make_valid(written.data(), static_cast<gssize>(written.size()));
    return {valid, too_long};
}

// Why a call is refused before it is sent, as the shell would answer it; nothing when it may
// go. A document of another origin than the local pages' has no right to any call: the shell
// stays the judge of those it sends, but need not see these, nor the memory file their long
// texts would have filled.
std::optional<std::string> early_refusal(const DocumentBinding& binding, std::string_view origin,
                                         const OperationName& name, bool with_texts) {
    if (!is_local_origin(origin) || name.too_long) {
        return tessavin::refusal_message(name.text);
    }
    const auto too_many = [](std::string_view what, std::size_t most) {
        return "too many " + std::string(what) + " waiting for the shell (" + std::to_string(most) +
               " at most)";
    };
    if (binding.in_flight >= bridge::kMaxCallsInFlight) {
        return too_many("calls", bridge::kMaxCallsInFlight);
    }
    if (with_texts && binding.texts_in_flight >= bridge::kMaxTextCallsInFlight) {
        return too_many("calls with long texts", bridge::kMaxTextCallsInFlight);
    }
    return std::nullopt;
}

// native(name, argsJson, rawKeys, rawTexts, rawLengths, resolve, reject, decode): called by
// the bridge script only.
void native_call(JSCValue* name, JSCValue* args_json, JSCValue* raw_keys, JSCValue* raw_texts,
                 JSCValue* raw_lengths, JSCValue* resolve, JSCValue* reject, JSCValue* decode,
                 gpointer data) {
    const BindingRef& binding_ref = boxed<BindingRef>(data);
    const DocumentBinding& binding = *binding_ref;
    PendingCall call{ref_object(resolve), ref_object(reject), ref_object(decode), {}};
    g_autoptr(WebKitWebPage) page = WEBKIT_WEB_PAGE(g_weak_ref_get(&binding.page));
    g_autoptr(WebKitFrame) frame = WEBKIT_FRAME(g_weak_ref_get(&binding.frame));
    if (page == nullptr || frame == nullptr) {
        reject_with(call, "the page is closed");
        return;
    }
    // The shell judges a call that speaks for no current document as an opaque origin's.
    const bool current = speaks_for_current_document(binding, jsc_value_get_context(resolve));
    const std::string& origin = current ? binding.origin : std::string(bridge::kOpaqueOrigin);
    const auto operation = operation_name(name);
    const bool with_texts = array_length(raw_keys) > 0;
    if (const auto refusal = early_refusal(binding, origin, operation, with_texts)) {
        reject_with(call, refusal->c_str());
        return;
    }
    g_autoptr(GBytes) args = jsc_value_to_string_as_bytes(args_json);
    if (g_bytes_get_size(args) > bridge::kMaxArgumentsBytes) {
        reject_with(call, ("invalid args for command `" + tessavin::shown_name(operation.text) +
                           "`: the arguments are larger than " +
                           std::to_string(bridge::kMaxArgumentsBytes >> 20) + " MiB")
                              .c_str());
        return;
    }

    g_autoptr(GUnixFDList) files = g_unix_fd_list_new();
    auto long_texts = long_texts_variant({raw_keys, raw_texts, raw_lengths}, files);
    if (const auto* problem = std::get_if<std::string>(&long_texts)) {
        reject_with(call, ("the text could not be handed to the shell: " + *problem).c_str());
        return;
    }
    GVariant* parameters = g_variant_new(
        "(@s@s@s@s@ay@a(stt))", utf8_string_variant(webkit_frame_get_uri(frame)),
        utf8_string_variant(origin.c_str()), g_variant_new_string(binding.token.c_str()),
        g_variant_new_string(operation.text.c_str()),
        g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, args, TRUE),
        std::get<GVariant*>(long_texts));
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        bridge::kCallMessage, parameters, g_unix_fd_list_get_length(files) > 0 ? files : nullptr);
    call.waiting = InFlight(binding_ref, g_unix_fd_list_get_length(files) > 0);
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, box(std::move(call)));
}

// Hides the document at its trusted pagehide: from then on its calls, those of its own
// unload handlers included, are refused. A pageshow brings it back from the back-forward
// cache; what it kept in the shell is gone by then.
void on_page_transition(JSCValue* event, gpointer data, bool shown) {
    const auto binding = boxed<std::weak_ptr<DocumentBinding>>(data).lock();
    if (binding == nullptr || !jsc_value_is_object(event)) return;
    // isTrusted is the event's own unforgeable property: only the engine dispatches these.
    g_autoptr(JSCValue) trusted = jsc_value_object_get_property(event, "isTrusted");
    if (!jsc_value_to_boolean(trusted)) return;
    if (!shown && !binding->hidden) announce_gone(*binding);
    binding->hidden = !shown;
}

void listen_for_page_transitions(JSCContext* context, const BindingRef& binding) {
    struct Listener {
        const char* event;
        void (*callback)(JSCValue*, gpointer);
    };
    static constexpr Listener kListeners[] = {
        {"pagehide",
         [](JSCValue* event, gpointer data) { on_page_transition(event, data, false); }},
        {"pageshow", [](JSCValue* event, gpointer data) { on_page_transition(event, data, true); }},
    };
    g_autoptr(JSCValue) global = jsc_context_get_global_object(context);
    for (const auto& listener : kListeners) {
        g_autoptr(JSCValue) function = jsc_value_new_function(
            context, nullptr, G_CALLBACK(listener.callback),
            box(std::weak_ptr<DocumentBinding>(binding)),
            destroy_box<std::weak_ptr<DocumentBinding>>, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
        // Added before any page script runs and on the capture side, so it runs first.
        g_autoptr(JSCValue) ignored = jsc_value_object_invoke_method(
            global, "addEventListener", G_TYPE_STRING, listener.event, JSC_TYPE_VALUE, function,
            G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE);
        jsc_context_clear_exception(context);
    }
}

// Makes `binding` its frame's current document; the one before it speaks for nobody now.
void replace_current_document(WebKitFrame* frame, const BindingRef& binding) {
    auto& documents = current_documents();
    std::erase_if(documents, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = documents[webkit_frame_get_id(frame)];
    if (const auto previous = slot.lock(); previous != nullptr && !previous->replaced) {
        previous->replaced = true;
        if (!previous->hidden) announce_gone(*previous);
    }
    slot = binding;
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
    auto binding = std::make_shared<DocumentBinding>(page, frame, document_origin(context));
    replace_current_document(frame, binding);
    listen_for_page_transitions(context, binding);
    g_autoptr(JSCValue) native = jsc_value_new_function(
        context, "native", G_CALLBACK(native_call), box(BindingRef(binding)),
        destroy_box<BindingRef>, G_TYPE_NONE, 8, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE,
        JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);

    g_autoptr(JSCValue) invoke =
        run_page_script(context, kBridgeScript.source(), kBridgeScript.uri, native);
    if (invoke == nullptr || !jsc_value_is_function(invoke)) return;
    for (const auto& script : kOtherScripts) {
        g_autoptr(JSCValue) ignored = run_page_script(context, script.source(), script.uri, invoke);
    }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* user_data) {
    tessavin::give_big_buffers_back();
    // GLib's readers take a variant that is not const; nothing here changes it.
    auto* origins = const_cast<GVariant*>(user_data);
    if (origins != nullptr &&
        g_variant_is_of_type(origins, G_VARIANT_TYPE(bridge::kLocalOriginsSignature))) {
        g_autofree const char** strings = g_variant_get_strv(origins, nullptr);
        for (const char** origin = strings; *origin != nullptr; ++origin) {
            local_origins().emplace_back(*origin);
        }
    }
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
