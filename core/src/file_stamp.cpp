// What a file looks like on disk, to tell whether someone changed it since the page read it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessavin/commands.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

// Turns a file's status into a JSON stamp and checks stamps that come in. file_stamp stats a path
// and passes the status to stamp_of; check_stamp accepts the five members that stamp_of writes, so
// the two must change together. The size is a JSON number, the other members decimal strings.
__extension__ using Wide = __int128;

// Nanoseconds since the epoch, as a decimal string: the page's numbers would round them.
std::string nanoseconds(const struct timespec& time) {
    // 64 bits would overflow past about 9.2 billion seconds, hence the wider type.
    Wide value = static_cast<Wide>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    const bool negative = value < 0;
    std::string digits;
    do {
        const auto digit = static_cast<int>(value % 10);
        // The remainder takes the value's sign, so each digit is negated rather than the value:
        // -15 gives 5, then 1, and the minus sign goes on last.
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
        value /= 10;
    } while (value != 0);
    return negative ? "-" + digits : digits;
}

constexpr std::array<std::string_view, 4> kDecimalMembers = {"modified", "changed", "inode",
                                                             "device"};

// Digits, after a minus sign for a time before 1970.
bool decimal(const std::string& text, bool signed_number) {
    // A lone "-" leaves no digits and is refused.
    const auto digits = signed_number && text.starts_with('-') ? text.substr(1) : text;
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Outcome file_stamp(const std::string& path) {
    FileStatus status{};
    if (stat_path(path, status) != 0) {
        // Kept at once, because the calls that build the message may change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            // A missing file is an answer, not a failure: its stamp is null.
            return Outcome::success(nullptr);
        }
        return Outcome::failure("Lecture impossible de " + lossy_text(path) + " : " +
                                os_error_text(error));
    }
    if (S_ISDIR(status.st_mode)) {
        return Outcome::failure("Lecture impossible de " + lossy_text(path) + " : " +
                                os_error_text(EISDIR));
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

Result<void> check_stamp(const Json& stamp) {
    const std::string shape = "a stamp {size, modified, changed, inode, device} or null";
    // Null fails here too, so a caller that takes null must test for it first.
    if (!stamp.is_object()) {
        return Failure{"expected " + shape};
    }
    for (const auto& [key, value] : stamp.items()) {
        if (key != "size" && std::find(kDecimalMembers.begin(), kDecimalMembers.end(), key) ==
                                 kDecimalMembers.end()) {
            return Failure{"unknown member `" + key + "`, expected " + shape};
        }
    }
    const auto size = stamp.find("size");
    if (size == stamp.end()) {
        return Failure{"missing member `size`, expected " + shape};
    }
    // The signed read is reached only for values not stored as unsigned, so a huge size cannot
    // turn negative; 3.0 is refused as a float.
    if (!size->is_number_integer() ||
        (!size->is_number_unsigned() && size->get<std::int64_t>() < 0)) {
        return Failure{"member `size` is " + size->dump() + ", expected a whole number of bytes"};
    }
    for (const auto key : kDecimalMembers) {
        const auto member = stamp.find(key);
        if (member == stamp.end()) {
            return Failure{"missing member `" + std::string(key) + "`, expected " + shape};
        }
        // The string test must come first, as get_ref throws on another type. Only the two times
        // may be negative.
        if (!member->is_string() || !decimal(member->get_ref<const std::string&>(),
                                             key == "modified" || key == "changed")) {
            return Failure{"member `" + std::string(key) + "` is " + member->dump() +
                           ", expected a decimal string"};
        }
    }
    return {};
}

}  // namespace tessavin
