// Long texts go to the shell in a memory file: the call message stays small, which spares the
// several copies the message channel makes of a large message.
#include "text_sharing.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge_protocol.hpp"

namespace tessavin::extension {
namespace {

std::string system_problem(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::optional<std::string> write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const auto written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return system_problem("write");
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

}  // namespace

std::variant<SharedTextFile, std::string> SharedTextFile::create() {
    OwnedFd file(::memfd_create("tessavin-text", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (file.get() < 0) return system_problem("memfd_create");
    return SharedTextFile(std::move(file));
}

std::uint64_t utf16_length(std::string_view utf8) {
    std::uint64_t units = 0;
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        if ((value & 0xC0U) != 0x80U) ++units;  // a character starts here
        if (value >= 0xF0U) ++units;            // beyond the BMP: a surrogate pair
    }
    return units;
}

std::variant<TextSpan, std::string> SharedTextFile::append(JSCValue* text, double utf16_units) {
    // The engine's own conversion: faster here than TextEncoder, and freed at once. It stops
    // at a lone surrogate, so a text that came out shorter than it went in was not
    // well-formed: never hand the shell the part before it as if it were the whole.
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(text);
    if (bytes == nullptr) return std::string("the text could not be converted");
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    const std::string_view utf8(data == nullptr ? "" : data, length);
    if (static_cast<double>(utf16_length(utf8)) != utf16_units) {
        return std::string("the text is not well-formed Unicode");
    }
    if (auto problem = write_all(file_.get(), data, length)) return *std::move(problem);
    const TextSpan span{size_, length};
    size_ += length;
    return span;
}

std::optional<std::string> SharedTextFile::seal() {
    if (::fcntl(file_.get(), F_ADD_SEALS, bridge::kSharedTextSeals) != 0) {
        return system_problem("fcntl(F_ADD_SEALS)");
    }
    return std::nullopt;
}

}  // namespace tessavin::extension
