#pragma once

#include <string>
#include <string_view>

#include "tessavin/result.hpp"

namespace tessavin::save_helper {

// What the path names: a regular file to save over, or a file to make in an existing folder.
enum class Target { Existing, New };

// Whether the helper, which runs as root, may save at `path`: an absolute path written plainly
// (no ".", "..", empty part or trailing slash) to a regular file that is not a symbolic link, or
// to no file in an existing folder. Everything else is refused in French before a byte is read.
Result<Target> check_target(std::string_view path);

}  // namespace tessavin::save_helper
