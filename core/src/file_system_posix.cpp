// The file layer on POSIX systems: the real calls behind FileSystem, the system's error
// messages, and what the file layer asks of the system beyond them (file_platform.hpp).
// On Windows: file_system_windows.cpp.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "file_platform.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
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
    // Never destroyed: the history's worker thread may still use it while the process ends.
    static auto* system = new FileSystem;
    return *system;
}

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r: the message may live in the buffer or in static storage.
    const char* message = ::strerror_r(error_number, buffer, sizeof buffer);
    return house_error_text(french_errno_text(error_number), lossy_text(message),
                            static_cast<unsigned long>(error_number));
}

void blocking_again(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

bool kernel_file([[maybe_unused]] int fd) {
#ifdef __linux__
    struct statfs where {};
    if (::fstatfs(fd, &where) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(where.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC:
        case PSTOREFS_MAGIC:
            return true;
        default:
            return false;
    }
#else
    return false;
#endif
}

// Maps a big buffer's memory in one call before it is first touched: a fault per 4 KiB page
// can be most of a big read (bench/README.md). Plain pages, not huge ones: on a machine whose
// memory was used before, the kernel takes seconds to gather free 2 MiB blocks. Only a hint.
void prefault_memory([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    constexpr std::size_t kWorthIt = 4 * 1024 * 1024;
    if (size < kWorthIt) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

}  // namespace tessavin
