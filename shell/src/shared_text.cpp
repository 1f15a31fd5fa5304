// Reads the long texts of a call from the memory file the web process sent with it.
#include "shared_text.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "bridge_protocol.hpp"
#include "tessavin/owned_fd.hpp"

namespace tessavin::shell {
namespace {

RefusedText system_problem(const char* what) {
    return {std::string(what) + ": " + std::strerror(errno)};
}

// Why `spans` do not tile a file of `size` bytes one after the other from its start, if so.
std::optional<RefusedText> coverage_problem(std::span<const SharedTexts::Span> spans,
                                            std::uint64_t size) {
    std::uint64_t end = 0;  // of the bytes covered so far
    for (const auto& span : spans) {
        if (span.offset > size || span.length > size - span.offset) {
            return RefusedText{"a long text lies outside its memory file"};
        }
        if (span.offset < end) return RefusedText{"the long texts overlap in their memory file"};
        if (span.offset > end) break;
        end += span.length;
    }
    if (end != size) return RefusedText{"the memory file holds bytes outside the long texts"};
    return std::nullopt;
}

}  // namespace

std::variant<SharedTexts, RefusedText> SharedTexts::map(int fd, std::span<const Span> spans) {
    const OwnedFd file(fd);
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & bridge::kSharedTextSeals) != bridge::kSharedTextSeals) {
        return RefusedText{"the long texts are not in a sealed memory file"};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return system_problem("fstat");
    const auto file_size = static_cast<std::uint64_t>(info.st_size);
    if (file_size > bridge::kMaxSharedTextBytes) {
        return RefusedText{"the long texts' memory file is larger than " +
                           std::to_string(bridge::kMaxSharedTextBytes >> 30) + " GiB"};
    }
    if (auto problem = coverage_problem(spans, file_size)) return *std::move(problem);

    const auto size = static_cast<std::size_t>(file_size);
    const char* data = nullptr;
    if (size > 0) {
        // Lazily: pages are read in only as the texts are copied out.
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) return system_problem("mmap");
        data = static_cast<const char*>(address);
    }
    std::vector<std::string_view> texts;
    texts.reserve(spans.size());
    for (const auto& span : spans) {
        texts.emplace_back(data + span.offset, static_cast<std::size_t>(span.length));
    }
    return SharedTexts(data, size, std::move(texts));
}

SharedTexts::SharedTexts(SharedTexts&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      texts_(std::move(other.texts_)) {}

SharedTexts::~SharedTexts() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace tessavin::shell
