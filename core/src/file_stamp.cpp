// What a file looks like on disk, to tell whether someone changed it since the page read it.
#include <cerrno>
#include <cstdint>
#include <string>

#include "tessavin/commands.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

__extension__ using Wide = __int128;

// Nanoseconds since the epoch, as a decimal string: the page's numbers would round them.
std::string nanoseconds(const struct timespec& time) {
    Wide value = static_cast<Wide>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    const bool negative = value < 0;
    std::string digits;
    do {
        const auto digit = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
        value /= 10;
    } while (value != 0);
    return negative ? "-" + digits : digits;
}

}  // namespace

Outcome file_stamp(const std::string& path) {
    FileStatus status{};
    if (stat_path(path, status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return Outcome::success(nullptr);
        }
        return Outcome::failure("Lecture impossible de " + path + " : " + os_error_text(error));
    }
    if (S_ISDIR(status.st_mode)) {
        return Outcome::failure("Lecture impossible de " + path + " : " + os_error_text(EISDIR));
    }
    return Outcome::success(stamp_of(status));
}

Json stamp_of(const FileStatus& status) {
    Json stamp = Json::object();
    stamp["size"] = static_cast<std::uint64_t>(status.st_size);
    stamp["modified"] = nanoseconds(status.st_mtim);
    stamp["changed"] = nanoseconds(status.st_ctim);
    stamp["inode"] = std::to_string(status.st_ino);
    stamp["device"] = std::to_string(status.st_dev);
    return stamp;
}

}  // namespace tessavin
