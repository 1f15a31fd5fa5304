#include "call_message.hpp"

#include <vector>

#include "bridge_protocol.hpp"
#include "shared_text.hpp"

namespace tessavin::shell {
namespace {

// Puts the long text members, read from the call's memory file, into the arguments.
Result<void> add_long_texts(Json& args, GVariant* long_texts, GUnixFDList* files) {
    const auto count = g_variant_n_children(long_texts);
    if (count == 0) return {};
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
    if (fd < 0) return Failure{"the long texts are missing"};
    auto mapped = SharedTexts::map(fd, spans);
    if (auto* refused = std::get_if<RefusedText>(&mapped))
        return Failure{std::move(refused->reason)};
    const auto& texts = std::get<SharedTexts>(mapped);
    for (std::size_t index = 0; index < keys.size(); ++index) {
        args[keys[index]] = std::string(texts.text(index));
    }
    return {};
}

}  // namespace

std::optional<CallMessage> decode_call_message(GVariant* parameters) {
    if (parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kCallSignature))) {
        return std::nullopt;
    }
    const char* frame_uri = nullptr;
    const char* origin = nullptr;
    const char* document = nullptr;
    const char* name = nullptr;
    GVariant* args = nullptr;
    GVariant* long_texts = nullptr;
    g_variant_get(parameters, "(&s&s&s&s@ay@a(stt))", &frame_uri, &origin, &document, &name, &args,
                  &long_texts);
    CallMessage call{frame_uri, origin, document, name, {}, {args, {}}, {long_texts, {}}};
    gsize args_size = 0;
    const auto* args_data =
        static_cast<const char*>(g_variant_get_fixed_array(args, &args_size, sizeof(char)));
    call.args_json = std::string_view(args_data, args_size);
    return call;
}

// The bridge script always sends JSON; it can still be unreadable here, as a string holding a
// lone UTF-16 surrogate is. Whatever else the reader refuses (a number beyond a double's range)
// is refused the same way. The long text members beside it are well-formed text, converted to
// UTF-8 by the engine.
Result<Json> parse_arguments(std::string_view args_json, GVariant* long_texts, GUnixFDList* files) {
    try {
        Json args = Json::parse(args_json);
        if (!args.is_object()) return Failure{"the arguments must be a JSON object"};
        TRY(add_long_texts(args, long_texts, files));
        return args;
    } catch (const Json::exception& error) {
        const std::string_view description = error.what();
        const auto tag_end = description.find("] ");
        return Failure{std::string(
            tag_end == std::string_view::npos ? description : description.substr(tag_end + 2))};
    }
}

}  // namespace tessavin::shell
