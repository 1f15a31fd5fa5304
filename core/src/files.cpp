// Whole-file reading and in-place rewriting: the only place where the commands
// touch file contents.
#include "tessavin/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

#include "tessavin/text.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kNulInPathReason = "path contains a NUL byte";

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close_keeping_errno();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { close_keeping_errno(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    // errno still describes the call that the caller is looking at.
    void close_keeping_errno() {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }

    int fd_;
};

IoFailure os_failure(int error_number) {
    return IoFailure{os_error_text(error_number), error_number};
}

template <typename Call>
auto retrying_on_interrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

int open_file(const char* path, int flags, mode_t mode = 0) {
    return retrying_on_interrupt([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

std::optional<IoFailure> sync_file(int fd) {
    if (retrying_on_interrupt([&] { return ::fsync(fd); }) != 0) {
        return os_failure(errno);
    }
    return std::nullopt;
}

// Reads from the current position to the end of the file into `text`, whose
// size is the expected length; the result keeps exactly the bytes read.
std::optional<IoFailure> read_to_end(int fd, std::string& text) {
    std::size_t filled = 0;
    while (true) {
        if (filled == text.size()) {
            // The expected length is reached; the file may have grown since.
            char probe[16 * 1024];
            const auto got = retrying_on_interrupt([&] { return ::read(fd, probe, sizeof probe); });
            if (got < 0) {
                return os_failure(errno);
            }
            if (got == 0) {
                return std::nullopt;
            }
            text.append(probe, static_cast<std::size_t>(got));
            filled = text.size();
            text.resize(text.capacity());
            continue;
        }
        const auto got = retrying_on_interrupt(
            [&] { return ::read(fd, text.data() + filled, text.size() - filled); });
        if (got < 0) {
            text.resize(filled);
            return os_failure(errno);
        }
        if (got == 0) {
            text.resize(filled);
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
}

// The whole rest of the file into `text`, reserved at `expected_size` in one step.
std::optional<IoFailure> read_whole(int fd, std::size_t expected_size, std::string& text) {
    try {
        text.resize(expected_size);
        return read_to_end(fd, text);
    } catch (const std::bad_alloc&) {
        return IoFailure{std::string(kOutOfMemoryReason)};
    } catch (const std::length_error&) {
        return IoFailure{std::string(kOutOfMemoryReason)};
    }
}

// Writes every byte, at `offset` when given, else at the current position.
std::optional<IoFailure> write_all(int fd, std::string_view bytes,
                                   std::optional<off_t> offset = std::nullopt) {
    while (!bytes.empty()) {
        const auto written = retrying_on_interrupt([&] {
            return offset ? ::pwrite(fd, bytes.data(), bytes.size(), *offset)
                          : ::write(fd, bytes.data(), bytes.size());
        });
        if (written < 0) {
            return os_failure(errno);
        }
        if (written == 0) {
            return IoFailure{std::string(kShortWriteReason)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (offset) {
            *offset += written;
        }
    }
    return std::nullopt;
}

std::optional<IoFailure> truncate_to(int fd, std::size_t size) {
    if (retrying_on_interrupt([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }) != 0) {
        return os_failure(errno);
    }
    return std::nullopt;
}

// The file to rewrite, opened without cutting it.
struct RewriteTarget {
    FileDescriptor file{-1};
    bool readable = true;
    // Set when this save created the file: removed again if the save fails.
    std::optional<std::string> created_path;
};

std::string path_behind(int fd) {
    std::error_code error;
    const auto resolved =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : resolved.string();
}

std::variant<RewriteTarget, IoFailure> open_for_rewrite(const std::string& path) {
    // Non-blocking only matters for a pipe; regular files ignore it.
    const int read_write = O_RDWR | O_NONBLOCK;
    RewriteTarget target;
    target.file = FileDescriptor(open_file(path.c_str(), read_write));
    if (target.file) {
        return target;
    }
    if (errno == EACCES) {
        // A write-only file: written without a copy to restore, since it cannot be read.
        target.file = FileDescriptor(open_file(path.c_str(), O_WRONLY | O_NONBLOCK));
        target.readable = false;
        if (target.file) {
            return target;
        }
        return os_failure(errno);
    }
    if (errno != ENOENT) {
        return os_failure(errno);
    }
    target.file = FileDescriptor(open_file(path.c_str(), read_write | O_CREAT | O_EXCL, 0666));
    if (target.file) {
        target.created_path = path;
        return target;
    }
    if (errno != EEXIST) {
        return os_failure(errno);
    }
    // A dangling symbolic link (or a file that appeared meanwhile): create the target through it.
    struct stat before {};
    const bool target_was_missing = ::stat(path.c_str(), &before) != 0 && errno == ENOENT;
    target.file = FileDescriptor(open_file(path.c_str(), read_write | O_CREAT, 0666));
    if (!target.file) {
        return os_failure(errno);
    }
    if (target_was_missing) {
        target.created_path = path_behind(target.file.get());
    }
    return target;
}

void sync_parent_folder(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    FileDescriptor folder(open_file(parent.c_str(), O_RDONLY | O_DIRECTORY));
    if (folder) {
        ::fsync(folder.get());
    }
}

// Writes `content` over the file, reserving its space first; on failure the
// caller restores the old content.
std::optional<IoFailure> replace_content(int fd, std::string_view content) {
    if (!content.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR) {
        return os_failure(errno);
    }
    if (auto failure = write_all(fd, content, 0)) {
        return failure;
    }
    if (auto failure = truncate_to(fd, content.size())) {
        return failure;
    }
    return sync_file(fd);
}

void restore_content(int fd, std::string_view old_content) {
    if (!write_all(fd, old_content, 0) && !truncate_to(fd, old_content.size())) {
        ::fsync(fd);
    }
}

}  // namespace

std::variant<std::string, IoFailure> read_utf8_file(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return IoFailure{std::string(kNulInPathReason)};
    }
    const FileDescriptor file(open_file(path.c_str(), O_RDONLY));
    if (!file) {
        return os_failure(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return os_failure(errno);
    }
    // Only a regular file's size is a useful hint; pipes and the like say 0.
    const auto expected_size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    std::string text;
    if (auto failure = read_whole(file.get(), expected_size, text)) {
        return *std::move(failure);
    }
    if (!is_utf8(text)) {
        return IoFailure{std::string(kInvalidUtf8Reason)};
    }
    return text;
}

std::optional<IoFailure> write_file_in_place(const std::string& path, std::string_view content) {
    if (path.find('\0') != std::string::npos) {
        return IoFailure{std::string(kNulInPathReason)};
    }
    auto opened = open_for_rewrite(path);
    if (auto* failure = std::get_if<IoFailure>(&opened)) {
        return std::move(*failure);
    }
    auto& target = std::get<RewriteTarget>(opened);
    const int fd = target.file.get();

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return os_failure(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        // A device or pipe has no content to keep or cut; a full pipe fails
        // at once (opened non-blocking) instead of holding the window.
        return write_all(fd, content);
    }
    // The copy that a failed save puts back.
    std::string old_content;
    if (target.readable) {
        if (auto failure = read_whole(fd, static_cast<std::size_t>(info.st_size), old_content)) {
            return failure;
        }
    }

    auto failure = replace_content(fd, content);
    if (!failure && target.created_path) {
        sync_parent_folder(*target.created_path);
    }
    if (failure) {
        if (target.created_path) {
            ::unlink(target.created_path->c_str());
        } else if (target.readable) {
            restore_content(fd, old_content);
        }
    }
    return failure;
}

}  // namespace tessavin
