#include "tessavin/window_locks.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "tessavin/text.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kHoldFailure = "Fenêtre non signalée comme ouverte : ";
// Another window testing a lock holds it for a moment: a new window's lock waits that long.
constexpr auto kHoldPatience = std::chrono::seconds(1);
constexpr std::size_t kMaxIdPart = 32;

bool is_id_part(std::string_view part) {
    if (part.empty() || part.size() > kMaxIdPart) return false;
    for (const char c : part) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool same_file(const FileStatus& a, const FileStatus& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Outcome hold_failure(int error_number) {
    return Outcome::failure(std::string(kHoldFailure) + os_error_text(error_number));
}

}  // namespace

bool is_window_id(std::string_view id) {
    const auto hyphen = id.find('-');
    return hyphen != std::string_view::npos && is_id_part(id.substr(0, hyphen)) &&
           is_id_part(id.substr(hyphen + 1));
}

WindowLocks::WindowLocks(std::filesystem::path folder, FileSystem& system)
    : folder_(std::move(folder)), system_(system) {}

void WindowLocks::let_go() {
    // Removed while still locked: a window testing it meanwhile finds it locked or gone.
    if (lock_) system_.unlinkat(AT_FDCWD, utf8_of(file_of(id_)).c_str());
    lock_ = OwnedFd();
    id_.clear();
}

std::string WindowLocks::held_id() {
    return id_;
}

std::filesystem::path WindowLocks::file_of(std::string_view id) const {
    return folder_ / path_from_utf8(std::string(id) + std::string(kLockSuffix));
}

Outcome WindowLocks::hold(const std::string& id) {
    if (!is_window_id(id)) {
        return Outcome::failure(std::string(kHoldFailure) + "identifiant de fenêtre invalide");
    }
    if (lock_ && id == id_) return Outcome::success(nullptr);
    std::error_code made;
    std::filesystem::create_directories(folder_, made);
    if (made) return hold_failure(made.value());
    sweep();

    const auto path = utf8_of(file_of(id));
    const auto give_up = std::chrono::steady_clock::now() + kHoldPatience;
    for (;;) {
        OwnedFd file(system_.openat(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT, 0600));
        if (!file) return hold_failure(errno);
        if (system_.flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            // A window sweeping the folder may have removed the file between our open and our
            // lock: the lock then names nothing, and the file is made again.
            FileStatus opened{};
            FileStatus named{};
            if (system_.fstat(file.get(), opened) == 0 &&
                system_.fstatat(AT_FDCWD, path.c_str(), named, 0) == 0 &&
                same_file(opened, named)) {
                let_go();
                lock_ = std::move(file);
                id_ = id;
                return Outcome::success(nullptr);
            }
        } else if (errno != EWOULDBLOCK) {
            return hold_failure(errno);
        }
        if (std::chrono::steady_clock::now() >= give_up) return hold_failure(EWOULDBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> WindowLocks::held(const std::vector<std::string>& ids) {
    std::vector<std::string> held;
    for (const auto& id : ids) {
        if (!is_window_id(id)) continue;
        OwnedFd file(system_.openat(AT_FDCWD, utf8_of(file_of(id)).c_str(), O_RDONLY));
        if (!file) continue;  // never held, or its window closed
        // Shared: windows testing the same lock at once do not see each other as its holder.
        if (system_.flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            held.push_back(id);
        }
    }
    return held;
}

void WindowLocks::sweep() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!utf8_of(entry->path().filename()).ends_with(kLockSuffix)) continue;
        const auto path = utf8_of(entry->path());
        OwnedFd file(system_.openat(AT_FDCWD, path.c_str(), O_RDWR));
        if (file && system_.flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            system_.unlinkat(AT_FDCWD, path.c_str());
        }
    }
}

}  // namespace tessavin
