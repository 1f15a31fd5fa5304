#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessavin/result.hpp"

namespace tessavin {

// Bytes of a file read into a mapping of their own, given back to the system when the block
// goes or grows: a heap block of megabytes would stay with the reading thread's arena once
// freed, tens of megabytes over the I/O threads.
class Block {
  public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();

    // Up to `count` bytes of `fd` from `offset` (fewer at the file's end).
    Result<std::string_view> read(int fd, std::uint64_t offset, std::size_t count);
    std::string_view view() const { return {data_, size_}; }

  private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// The length of a UTF-8 text in UTF-16 code units, as the page counts columns.
std::size_t utf16_length(std::string_view utf8);
// Where the character `units` UTF-16 code units into a UTF-8 text starts (its end, past it).
std::size_t utf8_offset(std::string_view utf8, std::size_t units);

}  // namespace tessavin
