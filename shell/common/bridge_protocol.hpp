#pragma once

#include <cstddef>

// The messages between the web process extension and the shell (see docs/BRIDGE.md).
namespace tessavin::bridge {

// Page → shell: one call. Parameters "(sssaya(say))": the calling frame's URI, its
// document's serialised origin ("null" when opaque), the operation name, the arguments
// as JSON text, and the long text members of the arguments, each a member name and its
// UTF-8 text, left out of the JSON.
inline constexpr char kCallMessage[] = "tessavin.call";
inline constexpr char kCallSignature[] = "(sssaya(say))";

// Shell → page: the reply to a call message. Parameters "(uaya(say))": a ReplyKind, its
// bytes, and for kResolveJson the long text members of the value's top-level object, each a
// member name and its UTF-8 text, set on the parsed object (the JSON holds null for them).
inline constexpr char kReplySignature[] = "(uaya(say))";

// Text members at least this long travel raw, in both directions.
inline constexpr std::size_t kRawTextLength = 65536;

enum ReplyKind : unsigned {
    kResolveJson = 0,    // bytes: JSON text of the value
    kResolveString = 1,  // bytes: the UTF-8 text of a string value, unescaped
    kReject = 2,         // bytes: the UTF-8 rejection message
};

// The serialised origin of a document with an opaque origin.
inline constexpr char kOpaqueOrigin[] = "null";

}  // namespace tessavin::bridge
