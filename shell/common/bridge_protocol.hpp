#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>

// The messages between the web process extension and the shell (see docs/BRIDGE.md).
namespace tessavin::bridge {

// Page → shell: one call. Parameters "(ssssaya(stt))": the calling frame's URI; the
// calling document's serialised origin, "null" when it is opaque, is being unloaded or is
// no longer the frame's current document; the calling document's token; the operation
// name; the arguments as JSON text; and the long text members of the arguments, left out
// of the JSON: each a member name and the offset and length of its UTF-8 text in the
// sealed memory file that is the first descriptor of the message's list (no list when
// there is no long text).
inline constexpr char kCallMessage[] = "tessavin.call";
inline constexpr char kCallSignature[] = "(ssssaya(stt))";

// Page → shell, no reply: the document with this token is gone (unloaded, or replaced by
// another document in its frame). Parameters "(s)". What the shell kept for it is dropped.
inline constexpr char kDocumentGoneMessage[] = "tessavin.document-gone";
inline constexpr char kDocumentGoneSignature[] = "(s)";

// The seals the long texts' memory file carries before it is sent: its size and bytes are
// fixed, so the shell can map it without the sender changing or cutting it underneath.
inline constexpr int kSharedTextSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// The most bytes the long texts of one call may fill; the shell refuses a larger memory file
// before mapping it.
inline constexpr std::uint64_t kMaxSharedTextBytes = std::uint64_t{2} << 30;  // 2 GiB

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

// Shell → web process, once at its start (the extensions' initialization user data):
// "as", the serialised origins of the local pages. The extension refuses every call of a
// document of another origin itself, as the shell would, without sending it.
inline constexpr char kLocalOriginsSignature[] = "as";

// The extension refuses a call whose name or JSON arguments are longer than this, without
// sending it. No operation name comes near the first; the page's arguments stay far below
// the second, since its long texts travel in the memory file, outside the JSON.
inline constexpr std::size_t kMaxNameBytes = 256;
inline constexpr std::size_t kMaxArgumentsBytes = std::size_t{16} << 20;  // 16 MiB

// The calls one document may have waiting for the shell's reply, and of them those with long
// texts, each of which holds a memory file (a descriptor in the shell until it is handled);
// the next is rejected at once. The page has a few long polls, short bursts of calls, and one
// file written at a time.
inline constexpr std::size_t kMaxCallsInFlight = 1024;
inline constexpr std::size_t kMaxTextCallsInFlight = 64;

// The serialised origin of a document with an opaque origin.
inline constexpr char kOpaqueOrigin[] = "null";

}  // namespace tessavin::bridge
