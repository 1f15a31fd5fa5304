#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessavin::shell {

struct RefusedText {
    std::string reason;
};

// The memory file holding a call's long texts, mapped read-only. It must carry every seal
// the bridge puts on it, so that the sender can neither cut it while it is read (which
// would crash the shell) nor change it afterwards.
class SharedTexts {
  public:
    // Takes ownership of `fd`, which is closed whatever the answer.
    static std::variant<SharedTexts, RefusedText> map(int fd);

    SharedTexts(SharedTexts&& other) noexcept;
    SharedTexts& operator=(SharedTexts&&) = delete;
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
    ~SharedTexts();

    // The bytes at `offset`, `length` long; none when that lies outside the file.
    std::optional<std::string_view> text(std::uint64_t offset, std::uint64_t length) const;

  private:
    SharedTexts(const char* data, std::size_t size) : data_(data), size_(size) {}

    const char* data_;  // null for an empty file
    std::size_t size_;
};

}  // namespace tessavin::shell
