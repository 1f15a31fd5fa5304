#pragma once

// The messages between the web process extension and the shell (see docs/BRIDGE.md).
namespace tessavin::bridge {

// Page → shell: one call. Parameters "(sssay)": the calling frame's URI, its
// document's serialised origin ("null" when opaque), the operation name and the
// arguments as JSON text.
inline constexpr char kCallMessage[] = "tessavin.call";
inline constexpr char kCallSignature[] = "(sssay)";

// Shell → page: the reply to a call message. Parameters "(uay)": a ReplyKind and its bytes.
inline constexpr char kReplySignature[] = "(uay)";

enum ReplyKind : unsigned {
    kResolveJson = 0,    // bytes: JSON text of the value
    kResolveString = 1,  // bytes: the UTF-8 text of a string value, unescaped
    kReject = 2,         // bytes: the UTF-8 rejection message
};

// The serialised origin of a document with an opaque origin.
inline constexpr char kOpaqueOrigin[] = "null";

}  // namespace tessavin::bridge
