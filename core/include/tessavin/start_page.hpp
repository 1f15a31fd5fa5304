#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessavin {

// Answers a request for a path of the application origin: the decoded packed
// start page for "/index.html", nothing for any other path.
std::optional<std::string> packed_file(std::string_view path);

}  // namespace tessavin
