#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessavin {

// Why a file operation failed: the failure reason that fills a command's message.
struct IoFailure {
    std::string reason;
    int os_error = 0;  // errno, when the system refused
};

inline constexpr std::string_view kInvalidUtf8Reason = "stream did not contain valid UTF-8";
inline constexpr std::string_view kShortWriteReason = "failed to write whole buffer";
inline constexpr std::string_view kOutOfMemoryReason = "out of memory";

// The whole file as UTF-8 text: one allocation of the file's size, read to its
// real end, validated, never converted.
std::variant<std::string, IoFailure> read_utf8_file(const std::string& path);

// Replaces the file's content in place (same inode, links, owner, mode,
// attributes; a symbolic link's target is written) and syncs it. On any failure
// the previous content is left as it was, and a file created here is removed.
std::optional<IoFailure> write_file_in_place(const std::string& path, std::string_view content);

}  // namespace tessavin
