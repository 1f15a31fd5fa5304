// The real system calls behind FileSystem, and the one loop that writes a whole buffer.
#include "tessavin/file_system.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "tessavin/files.hpp"
#include "tessavin/text.hpp"

namespace tessavin {

#ifndef _WIN32  // on Windows: file_system_windows.cpp
namespace {

template <typename Call>
auto retrying_on_interrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

int FileSystem::openat(int folder, const char* path, int flags, mode_t mode) {
    return retrying_on_interrupt([&] { return ::openat(folder, path, flags | O_CLOEXEC, mode); });
}

ssize_t FileSystem::read(int fd, void* bytes, std::size_t size) {
    return retrying_on_interrupt([&] { return ::read(fd, bytes, size); });
}

ssize_t FileSystem::write(int fd, const void* bytes, std::size_t size) {
    return retrying_on_interrupt([&] { return ::write(fd, bytes, size); });
}

ssize_t FileSystem::pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
    return retrying_on_interrupt([&] { return ::pwrite(fd, bytes, size, offset); });
}

int FileSystem::fsync(int fd) {
    return retrying_on_interrupt([&] { return ::fsync(fd); });
}

int FileSystem::ftruncate(int fd, off_t size) {
    return retrying_on_interrupt([&] { return ::ftruncate(fd, size); });
}

int FileSystem::reserve(int fd, off_t size) {
    return retrying_on_interrupt([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); });
}

int FileSystem::flock(int fd, int operation) {
    return retrying_on_interrupt([&] { return ::flock(fd, operation); });
}

int FileSystem::fstat(int fd, FileStatus& info) {
    return ::fstat(fd, &info);
}

int FileSystem::fstatat(int folder, const char* path, FileStatus& info, int flags) {
    return ::fstatat(folder, path, &info, flags);
}

int FileSystem::renameat2(int folder, const char* from, const char* to, unsigned flags) {
    return ::renameat2(folder, from, folder, to, flags);
}

int FileSystem::linkat(int folder, const char* from, const char* to) {
    return ::linkat(folder, from, folder, to, 0);
}

int FileSystem::unlinkat(int folder, const char* name) {
    return ::unlinkat(folder, name, 0);
}

std::optional<std::string> FileSystem::path_of(int fd) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (error) {
        return std::nullopt;
    }
    return path.string();
}

int stat_path(const std::string& path, FileStatus& info) {
    return ::stat(path.c_str(), &info);
}

FileSystem& real_file_system() {
    static FileSystem system;
    return system;
}
#endif

Result<void> write_all(FileSystem& system, int fd, std::string_view bytes,
                       std::optional<off_t> offset) {
    while (!bytes.empty()) {
        const auto written = offset ? system.pwrite(fd, bytes.data(), bytes.size(), *offset)
                                    : system.write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            const int error = errno;
            return Failure{os_error_text(error), error};
        }
        if (written == 0) {
            return Failure{std::string(kShortWriteReason)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (offset) {
            *offset += written;
        }
    }
    return {};
}

}  // namespace tessavin
