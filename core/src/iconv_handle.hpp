#pragma once

#ifndef _WIN32
#include <iconv.h>
#endif

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "tessavin/encodings.hpp"

namespace tessavin {

#ifdef _WIN32
// On Windows, the same conversions through the system's code pages (conversion_windows.cpp):
// a handle only names the two encodings, the characters carry no state between calls.
class IconvHandle {
  public:
    IconvHandle(Encoding to, Encoding from) : to_(to), from_(from) {}
    Encoding to() const { return to_; }
    Encoding from() const { return from_; }

  private:
    Encoding to_;
    Encoding from_;
};
#else
// One glibc iconv conversion, closed with its owner. Every supported encoding's canonical
// name is also its iconv name, and glibc always has them: opening one cannot fail.
class IconvHandle {
  public:
    IconvHandle(Encoding to, Encoding from)
        : handle_(::iconv_open(std::string(info(to).name).c_str(),
                               std::string(info(from).name).c_str())) {}
    IconvHandle(IconvHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
    IconvHandle& operator=(IconvHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle() {
        if (handle_ != kNoHandle) ::iconv_close(handle_);
    }

    iconv_t get() const { return handle_; }
    explicit operator bool() const { return handle_ != kNoHandle; }

  private:
    static inline const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
    iconv_t handle_;
};
#endif

// Where a conversion stopped: after every byte (error 0), or at the first byte of a
// character cut at the end (EINVAL) or not convertible (EILSEQ: not text in the source
// encoding, or not held by the target one).
struct ConversionStop {
    std::size_t consumed;
    int error;
};

// Converts `input`, appending to `output` with room for `room` bytes at first (grown when
// short). The handle's shift state is left as the input leaves it, so that a text converted
// in parts comes out as it would whole.
ConversionStop convert_appending(const IconvHandle& handle, std::string_view input,
                                 std::string& output, std::size_t room);

}  // namespace tessavin
