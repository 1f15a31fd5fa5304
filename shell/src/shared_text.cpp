// Reads a long text of a call from the memory file the web process sent with it.
#include "shared_text.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "bridge_protocol.hpp"
#include "owned_fd.hpp"

namespace tessavin::shell {
namespace {

RefusedText system_problem(const char* what) {
    return {std::string(what) + ": " + std::strerror(errno)};
}

class ReadOnlyMapping {
  public:
    ReadOnlyMapping(int fd, std::size_t size)
        : size_(size),
          address_(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0)) {}
    ReadOnlyMapping(const ReadOnlyMapping&) = delete;
    ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;
    ~ReadOnlyMapping() {
        if (address_ != MAP_FAILED) ::munmap(address_, size_);
    }

    bool mapped() const { return address_ != MAP_FAILED; }
    const char* data() const { return static_cast<const char*>(address_); }

  private:
    std::size_t size_;
    void* address_;
};

}  // namespace

std::variant<std::string, RefusedText> take_shared_text(int fd) {
    const OwnedFd file(fd);
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & bridge::kSharedTextSeals) != bridge::kSharedTextSeals) {
        return RefusedText{"a long text is not in a sealed memory file"};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return system_problem("fstat");
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return std::string();
    const ReadOnlyMapping mapping(fd, size);
    if (!mapping.mapped()) return system_problem("mmap");
    return std::string(mapping.data(), size);
}

}  // namespace tessavin::shell
