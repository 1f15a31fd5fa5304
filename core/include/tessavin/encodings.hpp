#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessavin {

// The encodings a file can be read from and saved in. The page always gets and gives
// UTF-8 text; a file's byte order mark reaches it as a leading U+FEFF, whatever the encoding.
enum class Encoding {
    Utf8,
    Utf16Le,
    Utf16Be,
    Utf32Le,
    Utf32Be,
    Windows1252,
    Iso8859_1,
    Iso8859_15,
};

struct EncodingInfo {
    Encoding encoding;
    std::string_view name;   // canonical, as the page names it; also glibc iconv's name
    std::string_view label;  // as the user sees it
    std::size_t unit;        // bytes per code unit
    bool big_endian;         // of a code unit wider than a byte
    std::string_view bom;    // U+FEFF in this encoding; empty where a single byte cannot hold it
};

// The code unit of `encoding` that starts at byte `at` of `bytes` (whole there).
inline std::uint32_t code_unit_at(std::string_view bytes, std::size_t at,
                                  const EncodingInfo& encoding) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < encoding.unit; ++index) {
        const std::size_t byte = encoding.big_endian ? index : encoding.unit - 1 - index;
        value = value << 8 | static_cast<unsigned char>(bytes[at + byte]);
    }
    return value;
}

// Every supported encoding, in the order the page offers them.
std::span<const EncodingInfo> supported_encodings();

const EncodingInfo& info(Encoding encoding);

// The encoding of a canonical name, in any letter case; nothing for another name.
std::optional<Encoding> encoding_named(std::string_view name);

// "UTF-8, UTF-16LE, ...": the names an argument may take, for its error.
const std::string& encoding_names();

}  // namespace tessavin
