#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tessavin/owned_fd.hpp"

namespace tessavin::extension {

// Where one text lies in the memory file.
struct TextSpan {
    std::uint64_t offset;
    std::uint64_t length;
};

// The long texts of one call, written one after the other as UTF-8 into a memory file that
// goes to the shell with the call, and sealed before it is sent.
class SharedTextFile {
  public:
    static std::variant<SharedTextFile, std::string> create();

    // Appends the UTF-8 of the string `text`, which must be `utf16_units` code units long
    // and well-formed: where it lies, or why it could not be written.
    std::variant<TextSpan, std::string> append(JSCValue* text, double utf16_units);

    // Fixes the file's size and bytes; nothing can be appended afterwards.
    std::optional<std::string> seal();

    int fd() const { return file_.get(); }

  private:
    explicit SharedTextFile(OwnedFd file) : file_(std::move(file)) {}

    OwnedFd file_;
    std::uint64_t size_ = 0;
};

// The UTF-16 length of well-formed UTF-8 text.
std::uint64_t utf16_length(std::string_view utf8);

}  // namespace tessavin::extension
