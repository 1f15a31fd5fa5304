// The one loop that writes a whole buffer through FileSystem, on every system.
#include "tessavin/file_system.hpp"

#include <cerrno>

#include "tessavin/files.hpp"
#include "tessavin/text.hpp"

namespace tessavin {

// Writes until nothing is left, since one call may take only part. With an offset, each write
// moves it on: 10 bytes at 100, 4 taken, leaves 6 at 104. After a failure, earlier parts stay
// written.
Result<void> write_all(FileSystem& system, int fd, std::string_view bytes,
                       std::optional<off_t> offset) {
    while (!bytes.empty()) {
        const auto written = offset ? system.pwrite(fd, bytes.data(), bytes.size(), *offset)
                                    : system.write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            const int error = errno;
            return Failure{os_error_text(error), error};
        }
        // Without this, a call that takes nothing would repeat forever.
        if (written == 0) {
            return Failure{std::string(kShortWriteReason)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (offset) {
            *offset += written;
        }
    }
    return {};
}

}  // namespace tessavin
