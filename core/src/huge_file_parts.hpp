#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessavin/result.hpp"

namespace tessavin {

// Up to `count` bytes of `fd` from `offset` into `into` (fewer at the file's end).
Result<std::size_t> read_at(int fd, std::uint64_t offset, std::size_t count, std::string& into);

// The length of a UTF-8 text in UTF-16 code units, as the page counts columns.
std::size_t utf16_length(std::string_view utf8);

}  // namespace tessavin
