// Reads the long texts of a call from the memory file the web process sent with it.
#include "shared_text.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "bridge_protocol.hpp"
#include "owned_fd.hpp"

namespace tessavin::shell {
namespace {

RefusedText system_problem(const char* what) {
    return {std::string(what) + ": " + std::strerror(errno)};
}

}  // namespace

std::variant<SharedTexts, RefusedText> SharedTexts::map(int fd) {
    const OwnedFd file(fd);
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & bridge::kSharedTextSeals) != bridge::kSharedTextSeals) {
        return RefusedText{"the long texts are not in a sealed memory file"};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return system_problem("fstat");
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return SharedTexts(nullptr, 0);
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (address == MAP_FAILED) return system_problem("mmap");
    return SharedTexts(static_cast<const char*>(address), size);
}

SharedTexts::SharedTexts(SharedTexts&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedTexts::~SharedTexts() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

std::optional<std::string_view> SharedTexts::text(std::uint64_t offset,
                                                  std::uint64_t length) const {
    if (offset > size_ || length > size_ - offset) return std::nullopt;
    if (length == 0) return std::string_view();
    return std::string_view(data_ + offset, static_cast<std::size_t>(length));
}

}  // namespace tessavin::shell
