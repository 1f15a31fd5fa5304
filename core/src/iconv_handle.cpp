/*
 * Runs one iconv conversion to its end or its first stop, growing the output string whenever iconv
 * reports E2BIG.
 */
#include "iconv_handle.hpp"

#include <algorithm>
#include <cerrno>

namespace tessavin {

ConversionStop convert_appending(const IconvHandle& handle, std::string_view input,
                                 std::string& output, std::size_t room) {
    // iconv takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    std::size_t filled = output.size();
    output.resize(filled + std::max<std::size_t>(room, 16));
    while (true) {
        char* out = output.data() + filled;
        std::size_t out_left = output.size() - filled;
        const auto converted = ::iconv(handle.get(), &in, &in_left, &out, &out_left);
        const int error = converted == static_cast<std::size_t>(-1) ? errno : 0;
        filled = output.size() - out_left;
        if (error == E2BIG) {
            // Growth follows the input still unread: with 100 bytes left it adds 264. The string
            // may move, so `out` is computed afresh on the next round.
            output.resize(output.size() + 2 * in_left + 64);
            continue;
        }
        output.resize(filled);
        return {input.size() - in_left, error};
    }
}

}  // namespace tessavin
