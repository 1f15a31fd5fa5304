// The operating system's part of the core on POSIX systems (platform.hpp), and the type of a
// file's bytes from libmagic.
#include <fcntl.h>
#include <fnmatch.h>
#include <magic.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "file_guess.hpp"
#include "platform.hpp"

// Carries out the core's requests to the system with direct POSIX calls, and asks libmagic for a
// MIME type. The functions keep no state between calls, and a failed system call becomes a
// fallback value such as "/", nullopt or false where there is something to return.
extern char** environ;

namespace tessavin {
namespace {

// libmagic reads this much of a file itself.
constexpr std::size_t kMagicSample = 1024 * 1024;
constexpr std::string_view kUnknownType = "application/octet-stream";

// Lets unique_ptr close the cookie on each way out, including a failed magic_load.
struct MagicClose {
    void operator()(magic_set* cookie) const { magic_close(cookie); }
};

}  // namespace

bool pattern_matches(const char* pattern, const char* text) {
    return ::fnmatch(pattern, text, 0) == 0;
}

std::string account_home_folder() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::optional<std::string> running_executable() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return executable.string();
}

bool may_write(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Only a missing file leads to the folder check; a path that cannot be looked up for
        // another reason is not writable.
        if (errno != ENOENT) return false;
        const auto folder = std::filesystem::path(path).parent_path();
        // "notes.txt" has an empty parent path, so the current folder is tested in its place.
        return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK, AT_EACCESS) == 0;
    }
    // Mode 0444 has no bit of 0222 and stops here, even for root; 0644 leaves 0200 and goes on to
    // the access check, made for the effective user.
    return (status.st_mode & 0222) != 0 &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

void refresh_desktop_database(const std::string& applications_folder) {
    std::string program = "update-desktop-database";
    std::string argument = applications_folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again; leaving early would keep the
    // ended child as a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string guessed_mime_type(std::string_view bytes) {
    // A cookie per call: libmagic's are not safe to share between threads.
    const std::unique_ptr<magic_set, MagicClose> cookie(
        magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR));
    if (!cookie || magic_load(cookie.get(), nullptr) != 0) return std::string(kUnknownType);
    bytes = bytes.substr(0, std::min(bytes.size(), kMagicSample));
    const char* type = magic_buffer(cookie.get(), bytes.data(), bytes.size());
    return type != nullptr && *type != '\0' ? std::string(type) : std::string(kUnknownType);
}

}  // namespace tessavin
