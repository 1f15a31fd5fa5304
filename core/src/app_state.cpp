/*
 * Picks the file to open at launch from the program's arguments. Both functions look at the second
 * argument alone: one answers when it leads to an existing regular file, the other when nothing of
 * that name exists. For an unchanged file system, at most one of them gives a path.
 */
#include "tessavin/app_state.hpp"

#include <cerrno>
#include <filesystem>

#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {

std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return std::nullopt;
    }
    std::string candidate = args[1];
    // A C path ends at the first NUL, so "a\0b" would be looked up as "a".
    if (candidate.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // The page names such a file by a file: URL, which only an absolute path makes.
    if (!is_utf8(candidate) && !candidate.empty() && candidate.front() != '/') {
        std::error_code error;
        const auto here = std::filesystem::current_path(error);
        if (error) return std::nullopt;
        candidate = utf8_of(here / path_from_utf8(candidate));
    }
    FileStatus info{};
    // A folder or a device gives no path, just like a missing file.
    if (stat_path(candidate, info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<std::string> missing_launch_path_from_args(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1].empty() || args[1].find('\0') != std::string::npos) {
        return std::nullopt;
    }
    FileStatus info{};
    // errno is read only after a failed call. An error other than ENOENT, such as a refused
    // folder, leaves open whether the file exists, so no path is given.
    if (stat_path(args[1], info) == 0 || errno != ENOENT) return std::nullopt;
    // A symbolic link to nowhere is there: a save would not make its target.
    std::error_code link_error;
    if (std::filesystem::is_symlink(
            std::filesystem::symlink_status(path_from_utf8(args[1]), link_error))) {
        return std::nullopt;
    }
    std::string candidate = args[1];
    // The empty argument was turned away above, so front() has a character to read.
    if (candidate.front() != '/') {
        std::error_code error;
        const auto here = std::filesystem::current_path(error);
        if (error) return std::nullopt;
        candidate = utf8_of(here / path_from_utf8(candidate));
    }
    return candidate;
}

}  // namespace tessavin
