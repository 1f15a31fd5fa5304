#include "tessavin/app_state.hpp"

#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {

std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return std::nullopt;
    }
    std::string candidate = args[1];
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
    if (stat_path(candidate, info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return candidate;
}

}  // namespace tessavin
