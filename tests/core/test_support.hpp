#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/outcome.hpp"

namespace tessavin::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = ::testing::TempDir() + "tessavin-core-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        root_ = pattern;
        ::chmod(root_.c_str(), 0755);  // reachable after drop_root()
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::string& root() const { return root_; }
    std::string path(std::string_view name) const { return root_ + "/" + std::string(name); }

  private:
    std::string root_;
};

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// The file's bytes; empty when it cannot be read.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

inline bool exists_without_following(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

inline ino_t inode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// Sets (or unsets, with nullopt) an environment variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

  private:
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

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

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

}  // namespace tessavin::testing
