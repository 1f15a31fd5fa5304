#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tessavin/encodings.hpp"

namespace tessavin {

// Where a conversion stopped: after every byte (error 0), or at the first byte of a
// character cut at the end (EINVAL) or not convertible (EILSEQ: not text in the source
// encoding, or not held by the target one).
struct ConversionStop {
    std::size_t consumed;
    int error;
};

// Whether this system converts `encoding` both ways (to and from UTF-8): a row of the table
// that it cannot convert is not supported here.
bool converts(const EncodingInfo& encoding);

// One conversion between two supported encodings, as glibc's iconv does it: its state (a
// character's shift state) carried from one call to the next, so that a text converted in
// parts comes out as it would whole. Carried out by conversion_iconv.cpp, or on Windows by
// conversion_windows.cpp with the system's code pages, whose characters carry no state.
class Conversion {
  public:
    // Every supported encoding can be converted to every other: this cannot fail.
    Conversion(Encoding to, Encoding from);
    Conversion(Conversion&& other) noexcept;
    Conversion& operator=(Conversion&& other) noexcept;
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    ~Conversion();

    Encoding to() const { return to_; }
    Encoding from() const { return from_; }

  private:
    friend ConversionStop convert_appending(const Conversion& conversion, std::string_view input,
                                            std::string& output, std::size_t room);
    friend void finish_appending(const Conversion& conversion, std::string& output);

    Encoding to_;
    Encoding from_;
    void* state_ = nullptr;  // the platform's: iconv's descriptor; none with code pages
};

// Ends a conversion: appends what its state still holds (a letter kept back in case an
// accent follows it, the escape back to the first character set) and sets the state back.
void finish_appending(const Conversion& conversion, std::string& output);

// Converts `input`, appending to `output` with room for `room` bytes at first (grown when
// short). The conversion's state is left as the input leaves it.
ConversionStop convert_appending(const Conversion& conversion, std::string_view input,
                                 std::string& output, std::size_t room);

}  // namespace tessavin
