#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tessavin/result.hpp"
#include "tessavin/system_names.hpp"  // FileStatus and the POSIX flags, for this platform

namespace tessavin {

// Paths are UTF-8 in the core, whatever the system's own character set.
inline std::filesystem::path path_from_utf8(std::string_view path) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}
inline std::string utf8_of(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The system calls that reading and saving files make, in one place so that a
// test can make any of them fail or stop the process there. Each answers as the
// call of the same name does (-1 and errno on failure); an interrupted call is
// retried, and every descriptor opened is close-on-exec.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual int openat(int folder, const char* path, int flags, mode_t mode = 0);
    virtual ssize_t read(int fd, void* bytes, std::size_t size);
    virtual ssize_t write(int fd, const void* bytes, std::size_t size);
    virtual ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset);
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, off_t size);
    // fallocate(FALLOC_FL_KEEP_SIZE): room for `size` bytes, the size unchanged.
    virtual int reserve(int fd, off_t size);
    virtual int flock(int fd, int operation);
    virtual int fstat(int fd, FileStatus& info);
    virtual int fstatat(int folder, const char* path, FileStatus& info, int flags);
    // Both names in the same folder.
    virtual int renameat2(int folder, const char* from, const char* to, unsigned flags);
    virtual int linkat(int folder, const char* from, const char* to);
    virtual int unlinkat(int folder, const char* name);
    // The absolute path by which the open file was reached (symbolic links followed),
    // or nothing when the system cannot tell.
    virtual std::optional<std::string> path_of(int fd);
};

// stat(2) on a UTF-8 path: 0, or -1 and errno.
int stat_path(const std::string& path, FileStatus& info);

// The real system, used unless a test hands in another.
FileSystem& real_file_system();

// Writes every byte, at `offset` when given, else at the current position.
Result<void> write_all(FileSystem& system, int fd, std::string_view bytes,
                       std::optional<off_t> offset = std::nullopt);

}  // namespace tessavin
