#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessavin {

// The encodings a file can be read from and saved in: the rows of the table in
// encodings.cpp, each named by its place there. The first ones are named here because the
// code treats them apart (byte order marks, the Western fallback); the others are found by
// name. The page always gets and gives UTF-8 text; a file's byte order mark reaches it as a
// leading U+FEFF, whatever the encoding.
enum class Encoding : std::uint8_t {
    Utf8,
    Utf16Le,
    Utf16Be,
    Utf32Le,
    Utf32Be,
    Windows1252,
    Iso8859_1,
    Iso8859_15,
};

// How an encoding's bytes make characters, which says how they are checked and cut.
enum class EncodingForm : std::uint8_t {
    Unicode,     // UTF-8, UTF-16, UTF-32: checked by Unicode's own rules
    SingleByte,  // each byte one character, on its own: checked against a table of bytes
    MultiByte,   // characters of one or more bytes (Shift_JIS, GB18030, Big5, ...), or
                 // letters composed with the accent that follows (Windows-1258)
    Stateful,    // escape sequences switch between character sets (ISO-2022-JP): read only
};

struct EncodingInfo {
    std::string_view name;    // canonical, as the page names it; also glibc iconv's name
    std::string_view label;   // as the user sees it
    std::string_view region;  // the script or region the page groups it under, in French
    EncodingForm form;
    std::size_t unit;              // bytes per code unit
    bool big_endian;               // of a code unit wider than a byte
    std::string_view bom;          // U+FEFF in this encoding; empty where it has none
    unsigned code_page;            // the Windows code page that converts it the same; 0: none
    std::string_view detected_as;  // what else uchardet calls it ("UHC"); empty: its name
    std::string_view wider;        // the encoding that reads all its files and more, if any
    Encoding encoding{};           // its place in the table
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

// Every supported encoding (every row that this system's conversions carry out), in the
// order the page offers them.
std::span<const EncodingInfo> supported_encodings();

const EncodingInfo& info(Encoding encoding);

// Whether a text can be saved in the encoding: not in a stateful one, whose escape
// sequences would not be written back as the file had them.
inline bool saves_in(const EncodingInfo& encoding) {
    return encoding.form != EncodingForm::Stateful;
}

// The supported encoding of a canonical name, in any letter case; nothing for another name.
std::optional<Encoding> encoding_named(std::string_view name);

// The supported encoding uchardet means by a charset name (its own names included, "UHC").
std::optional<Encoding> encoding_detected_as(std::string_view charset);

// "UTF-8, UTF-16LE, ...": the names an argument may take, for its error.
const std::string& encoding_names();

}  // namespace tessavin
