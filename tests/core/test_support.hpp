#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/encodings.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/outcome.hpp"
#include "tessavin/text.hpp"

#ifdef _WIN32
#include <windows.h>

// The few POSIX calls that the tests prepare their files with, on Windows.
inline int mkdir(const char* path, int) {
    std::error_code error;
    return std::filesystem::create_directory(tessavin::path_from_utf8(path), error) ? 0 : -1;
}

// A symbolic link to a folder is another kind of link there: the target decides.
inline int symlink(const char* target, const char* link) {
    const auto link_path = tessavin::path_from_utf8(link);
    auto target_path = tessavin::path_from_utf8(target);
    const auto seen =
        target_path.is_absolute() ? target_path : link_path.parent_path() / target_path;
    std::error_code error;
    if (std::filesystem::is_directory(seen, error)) {
        std::filesystem::create_directory_symlink(target_path, link_path, error);
    } else {
        std::filesystem::create_symlink(target_path, link_path, error);
    }
    return error ? -1 : 0;
}

inline int link(const char* existing, const char* link) {
    std::error_code error;
    std::filesystem::create_hard_link(tessavin::path_from_utf8(existing),
                                      tessavin::path_from_utf8(link), error);
    return error ? -1 : 0;
}

// Both times of a file (AT_FDCWD only), to 100 ns as Windows keeps them.
inline int utimensat(int, const char* path, const struct timespec times[2], int) {
    const auto wide = tessavin::path_from_utf8(path).wstring();
    HANDLE file = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    FILETIME stamps[2];
    for (int which = 0; which < 2; ++which) {
        const std::uint64_t ticks = static_cast<std::uint64_t>(times[which].tv_sec) * 10'000'000 +
                                    static_cast<std::uint64_t>(times[which].tv_nsec) / 100 +
                                    116444736000000000ull;
        stamps[which] = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    }
    const bool set = SetFileTime(file, nullptr, &stamps[0], &stamps[1]);
    CloseHandle(file);
    return set ? 0 : -1;
}
#endif

namespace tessavin::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
#ifdef _WIN32
        std::random_device source;
        std::error_code error;
        for (int tries = 0; tries < 16; ++tries) {
            auto candidate = std::filesystem::temp_directory_path() /
                             ("tessavin-core-" + std::to_string(source()));
            if (std::filesystem::create_directory(candidate, error)) {
                root_ = utf8_of(candidate);
                return;
            }
        }
        ADD_FAILURE() << "no scratch folder could be made";
#else
        std::string pattern = ::testing::TempDir() + "tessavin-core-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        root_ = pattern;
        ::chmod(root_.c_str(), 0755);  // reachable after drop_root()
#endif
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_from_utf8(root_), ignored);
    }

    const std::string& root() const {
        return root_;
    }
    std::string path(std::string_view name) const {
        return root_ + "/" + std::string(name);
    }

  private:
    std::string root_;
};

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path_from_utf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// The file's bytes; empty when it cannot be read.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

inline bool exists_without_following(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path_from_utf8(path), error));
}

inline auto inode_of(const std::string& path) {
    FileStatus info{};
    EXPECT_EQ(stat_path(path, info), 0) << path;
    return info.st_ino;
}

// Sets (or unsets, with nullopt) an environment variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        set(value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { set(old_); }

  private:
    void set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes the variable there: set one that is not empty.
        ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};

// Works in another folder for the scope.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const std::string& folder)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;
    ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

#ifndef _WIN32
// A child process that runs `body` after `prepare` (limits, identity, a start
// signal). answer() waits for it and answers what `body` returned; status() how
// it ended (killed, or exited).
class ChildProcess {
  public:
    ChildProcess(const std::function<void()>& prepare, const std::function<std::string()>& body) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe_ends[0]);
            prepare();
            const std::string answer = body();
            const auto written = ::write(pipe_ends[1], answer.data(), answer.size());
            ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
        }
        ::close(pipe_ends[1]);
        answer_pipe_ = pipe_ends[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { wait(); }

    const std::string& answer() {
        wait();
        return answer_;
    }
    int status() {
        wait();
        return status_;
    }

  private:
    void wait() {
        if (answer_pipe_ < 0) {
            return;
        }
        char chunk[512];
        ssize_t got = 0;
        while ((got = ::read(answer_pipe_, chunk, sizeof chunk)) > 0) {
            answer_.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(answer_pipe_);
        answer_pipe_ = -1;
        ::waitpid(pid_, &status_, 0);
    }

    pid_t pid_ = -1;
    int answer_pipe_ = -1;
    std::string answer_;
    int status_ = -1;
};

// Runs `body` in a child process after `prepare` (limits, identity) and
// answers what `body` returned.
inline std::string in_child_process(const std::function<void()>& prepare,
                                    const std::function<std::string()>& body) {
    return ChildProcess(prepare, body).answer();
}
#endif

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_from_utf8(folder))) {
        names.push_back(utf8_of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The house text of a failure: Linux's errno, or on Windows the Win32 error that the same
// failure gives there (0: one found without a system call, worded by the C runtime).
inline std::string os_text(int linux_errno, unsigned long windows_error) {
#ifdef _WIN32
    if (windows_error != 0) {
        return windows_error_text(windows_error);
    }
    return house_error_text(french_errno_text(linux_errno), std::strerror(linux_errno),
                            static_cast<unsigned long>(linux_errno));
#else
    (void)windows_error;
    return os_error_text(linux_errno);
#endif
}

// Why the tests built on symbolic links are skipped on Windows.
constexpr const char* kNoSymbolicLinks =
    "symbolic links need a privilege on Windows, and wine makes none";

// What a refused PNG image is said to be: its MIME type, or on Windows, which has no
// database of types by content, binary data of no known type.
#ifdef _WIN32
inline const std::string kPngType = "application/octet-stream";
#else
inline const std::string kPngType = "image/png";
#endif

// Why a test that needs an unprivileged user (drop_root) is skipped on Windows.
constexpr const char* kNoUnprivilegedUser =
    "needs an unprivileged user in a child process (fork, setuid), which only Linux has here";

#ifndef _WIN32
// In a child process: root becomes the unprivileged user "nobody", so that file
// permissions apply; anyone else already is subject to them.
inline void drop_root() {
    if (::geteuid() != 0) {
        return;
    }
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(2);
    }
}
#endif

// Latin-1 bytes (ASCII and accents) spread over code units of `unit` bytes: UTF-16 or UTF-32
// fixtures built without iconv, so that they do not come from what they test.
inline std::string widen(std::string_view latin1, std::size_t unit, bool big_endian) {
    std::string wide;
    for (const char byte : latin1) {
        std::string code(unit, '\0');
        code[big_endian ? unit - 1 : 0] = byte;
        wide += code;
    }
    return wide;
}

// Outcome assertions that print what the command really answered.
inline ::testing::AssertionResult Succeeds(const Outcome& outcome, const Json& expected) {
    if (!outcome.ok()) {
        return ::testing::AssertionFailure() << "failed with \"" << outcome.error() << "\"";
    }
    if (outcome.value() != expected) {
        return ::testing::AssertionFailure()
               << "answered " << outcome.value().dump() << ", expected " << expected.dump();
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult FailsWith(const Outcome& outcome, std::string_view expected) {
    if (outcome.ok()) {
        return ::testing::AssertionFailure() << "answered " << outcome.value().dump();
    }
    if (outcome.error() != expected) {
        return ::testing::AssertionFailure()
               << "failed with \"" << outcome.error() << "\", expected \"" << expected << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Whether a case in `encoding` can run here; when not (nothing: Windows converts only the
// encodings it has code pages for), the case is passed over, its reason printed.
inline bool runs_here(const std::optional<Encoding>& encoding, std::string_view label) {
    if (encoding) return true;
    std::printf("[ SKIPPED  ] %.*s: its encoding has no code page on this system\n",
                static_cast<int>(label.size()), label.data());
    return false;
}

}  // namespace tessavin::testing
