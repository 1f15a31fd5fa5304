#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessavin::shell {

struct RefusedText {
    std::string reason;
};

// The memory file holding a call's long texts, mapped read-only. It must carry every seal
// the bridge puts on it, so that the sender can neither cut it while it is read (which
// would crash the shell) nor change it afterwards.
class SharedTexts {
  public:
    // Where one text lies in the file.
    struct Span {
        std::uint64_t offset;
        std::uint64_t length;
    };

    // Takes ownership of `fd`, which is closed whatever the answer. The file may hold at most
    // bridge::kMaxSharedTextBytes, and `spans` must cover it exactly, one after the other
    // from its start, as the web process writes them; anything else is refused unmapped.
    static std::variant<SharedTexts, RefusedText> map(int fd, std::span<const Span> spans);

    SharedTexts(SharedTexts&& other) noexcept;
    SharedTexts& operator=(SharedTexts&&) = delete;
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
    ~SharedTexts();

    // The bytes of `spans[index]` as given to map().
    std::string_view text(std::size_t index) const { return texts_.at(index); }

  private:
    SharedTexts(const char* data, std::size_t size, std::vector<std::string_view> texts)
        : data_(data), size_(size), texts_(std::move(texts)) {}

    const char* data_;  // null for an empty file
    std::size_t size_;
    std::vector<std::string_view> texts_;  // into the mapping
};

}  // namespace tessavin::shell
