// The text conversions through glibc's iconv. Every encoding's canonical name is also its
// iconv name; those this glibc lacks are not supported.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "conversion.hpp"

namespace tessavin {
namespace {

// iconv_open reports failure as -1, not as a null pointer. The same value marks a Conversion that
// owns no descriptor.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

}  // namespace

bool converts(const EncodingInfo& encoding) {
    const std::string name(encoding.name);
    // Both directions are tried, since iconv_open takes the target first and one direction opening
    // does not prove the other.
    for (const auto& [to, from] : {std::pair{name.c_str(), "UTF-8"}, {"UTF-8", name.c_str()}}) {
        const iconv_t descriptor = ::iconv_open(to, from);
        if (descriptor == kNoDescriptor) return false;
        ::iconv_close(descriptor);
    }
    return true;
}

// iconv_open needs NUL-terminated names, which a string_view does not promise; the temporary
// strings live until the call has returned.
Conversion::Conversion(Encoding to, Encoding from)
    : to_(to),
      from_(from),
      state_(
          ::iconv_open(std::string(info(to).name).c_str(), std::string(info(from).name).c_str())) {}

// The source is left with kNoDescriptor, so the descriptor is closed once, by its new owner.
Conversion::Conversion(Conversion&& other) noexcept
    : to_(other.to_), from_(other.from_), state_(std::exchange(other.state_, kNoDescriptor)) {}

// Swapping hands the old descriptor to `other`, whose destructor closes it.
Conversion& Conversion::operator=(Conversion&& other) noexcept {
    std::swap(to_, other.to_);
    std::swap(from_, other.from_);
    std::swap(state_, other.state_);
    return *this;
}

Conversion::~Conversion() {
    if (state_ != kNoDescriptor) ::iconv_close(state_);
}

ConversionStop convert_appending(const Conversion& conversion, std::string_view input,
                                 std::string& output, std::size_t room) {
    // iconv takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    std::size_t filled = output.size();
    // At least 16 bytes, so that a `room` of 0 still gives iconv space to write.
    output.resize(filled + std::max<std::size_t>(room, 16));
    while (true) {
        char* out = output.data() + filled;
        std::size_t out_left = output.size() - filled;
        const auto converted = ::iconv(conversion.state_, &in, &in_left, &out, &out_left);
        const int error = converted == static_cast<std::size_t>(-1) ? errno : 0;
        filled = output.size() - out_left;
        if (error == E2BIG) {
            // iconv has moved `in` past what it converted, so the next turn carries on from there.
            // With 100 bytes left, the buffer grows by 264. Growing may move the string's memory,
            // which is why `out` is taken afresh on each turn.
            output.resize(output.size() + 2 * in_left + 64);
            continue;
        }
        // Cuts off the unused space, on failure too: the text converted before the stop is kept.
        output.resize(filled);
        return {input.size() - in_left, error};
    }
}

// A null input asks iconv to write out what it holds back and return to its initial state. Call it
// after the last part of a text; earlier, it would break the state carried between parts.
void finish_appending(const Conversion& conversion, std::string& output) {
    char buffer[64];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    ::iconv(conversion.state_, nullptr, nullptr, &out, &out_left);
    output.append(buffer, sizeof buffer - out_left);
}

}  // namespace tessavin
