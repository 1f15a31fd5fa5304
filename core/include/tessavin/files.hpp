#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tessavin/file_system.hpp"

namespace tessavin {

inline constexpr std::string_view kInvalidUtf8Reason = "stream did not contain valid UTF-8";
inline constexpr std::string_view kShortWriteReason = "failed to write whole buffer";
inline constexpr std::string_view kOutOfMemoryReason = "out of memory";
inline constexpr std::string_view kNoReaderReason = "aucun programme ne lit ce tube (os error 6)";
inline constexpr std::string_view kWriteOnlyReason =
    "fichier en écriture seule : son ancien contenu ne peut pas être mis à l’abri pendant "
    "l’enregistrement (os error 13)";
inline constexpr std::string_view kLockedReason =
    "fichier verrouillé par un autre programme (os error 11)";

// The whole file's bytes, as read_utf8_file reads them, unchecked.
Result<std::string> read_file_bytes(const std::string& path,
                                    FileSystem& system = real_file_system());

// The same, refused with EFBIG when the file holds more than `size_limit` bytes: before any
// byte is read when its size says so, else (a file of /proc says 0) as soon as the read
// passes the limit.
//
// Only a regular file is read: a pipe, a device or a socket is refused at once ("ce n’est
// pas un fichier ordinaire (tube nommé)"), never opened in a way that waits; a folder gets
// the system's refusal.
Result<std::string> read_file_bytes(const std::string& path, std::size_t size_limit,
                                    FileSystem& system = real_file_system());

// How a size is written in the program's messages: "820 Mo", "1,1 Go" (decimal units).
std::string size_text(std::uintmax_t bytes);

// The whole file as UTF-8 text: one allocation of the file's size, read to its
// real end, validated, never converted. A file whose last save was cut short
// (its backup copy is still there) is first put back to the copy's text.
Result<std::string> read_utf8_file(const std::string& path,
                                   FileSystem& system = real_file_system());
// The same, past `size_limit` bytes refused as read_file_bytes refuses it.
Result<std::string> read_utf8_file(const std::string& path, std::size_t size_limit,
                                   FileSystem& system = real_file_system());

// Replaces the file's content in place (same inode, links, owner, mode,
// attributes; a symbolic link's target is written) and syncs it. A crash at any
// moment leaves the whole old text, the whole new text, or a backup copy from
// which the next read or save puts the old text back. On a failure the old
// content is put back, and a new file never appears under its name. One save
// at a time per file, across processes. A named pipe is written only while something
// reads it; a write-only file is refused, as its old text cannot be kept. A device, a
// socket, a pipe without a name or a file of the kernel's (/proc, /sys) is refused and
// nothing is written.
Result<void> write_file_in_place(const std::string& path, std::string_view content,
                                 FileSystem& system = real_file_system());

// The same, answering what the file looks like once written (fstat): looked at before the
// save lets go of the file, so that another program's change right after it is not taken
// for the saved text. A new file is held from its creation on.
Result<FileStatus> write_file_in_place_and_look(const std::string& path, std::string_view content,
                                                FileSystem& system = real_file_system());

// Whether what a save finds at its path is the file it expects: `found` is that file as fstat
// sees it, or null when there is none.
using ExpectedFile = std::function<bool(const FileStatus* found)>;

// What a save found at its path instead of the file it expected (nothing: no file), having
// written nothing.
struct FoundOther {
    std::optional<FileStatus> found;
};

// A save that failed and put the file's old text back: why it failed, and the file as it
// stands with that text, looked at before the save let go of its lock (so that another
// program's write just after is not taken for the text put back).
struct PutBack {
    Failure failure;
    FileStatus file;
};

// What a save over an existing file does with the text it replaced (the history of saved files).
struct Replaced {
    // Given the absolute path of the synced backup of the old text and that text, moves the
    // backup away to be kept and answers true; false leaves it to the save, which removes it
    // as usual and hands the bytes in `text`. Called once the file holds the new text.
    std::function<bool(const std::string& backup, std::string_view old)> take_backup;
    std::string text;    // the old bytes, when the backup was not taken
    bool taken = false;  // whether take_backup took it
};

// The same save, looking first at what stands at the path: under the save's exclusive lock
// on an existing file (before a cut-short save is repaired), and before the temporary copy
// of a new file is written. A file that appears before that copy takes the name makes the
// save start over and look again. Without `expected`, as write_file_in_place_and_look, but
// a failed save that put the old text back answers PutBack. Given `replaced`, a save over an
// existing file gives it the backup of the text it replaced, or those bytes.
Result<std::variant<FileStatus, FoundOther, PutBack>> write_file_in_place_if(
    const std::string& path, std::string_view content, const ExpectedFile& expected,
    FileSystem& system = real_file_system(), Replaced* replaced = nullptr);

}  // namespace tessavin
