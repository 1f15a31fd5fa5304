#pragma once

#include <gio/gunixfdlist.h>
#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessavin/outcome.hpp"

// The page call message as the web process sends it (see docs/BRIDGE.md), decoded without
// GTK or WebKit, so that it can also be exercised on its own.
namespace tessavin::shell {

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

// The fields of one call message. The strings are borrowed from the message's parameters,
// which must outlive this.
struct CallMessage {
    std::string_view frame_uri;
    std::string_view document_origin;
    std::string_view document;
    std::string_view name;
    std::string_view args_json;                          // into `args`
    std::unique_ptr<GVariant, VariantUnref> args;        // "ay"
    std::unique_ptr<GVariant, VariantUnref> long_texts;  // "a(stt)"
};

// The fields of a call message's parameters, or nothing when they are missing or are not
// bridge::kCallSignature (a malformed call).
std::optional<CallMessage> decode_call_message(GVariant* parameters);

// The call's arguments: `args_json`, which must be a JSON object, with the long text members
// `long_texts` ("a(stt)") put back from the memory file that is the first descriptor of `files`
// (borrowed, may be null); or what is wrong with them.
Result<Json> parse_arguments(std::string_view args_json, GVariant* long_texts, GUnixFDList* files);

}  // namespace tessavin::shell
