#include "tessavin/app_state.hpp"

#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {

std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return std::nullopt;
    }
    const std::string& candidate = args[1];
    // An argument that is not Unicode text counts as absent: the page could never name it back.
    if (!is_utf8(candidate) || candidate.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    FileStatus info{};
    if (stat_path(candidate, info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return candidate;
}

}  // namespace tessavin
