// The text conversions on Windows, with iconv's answers (see conversion.hpp): one
// character at a time from the source encoding to a code point, then to the target
// encoding. The single-byte encodings are the system's code pages (each row's in
// encodings.cpp), read once into
// tables with MultiByteToWideChar(MB_ERR_INVALID_CHARS); their inverse is used to encode,
// so that no character is ever written as a "best fit" look-alike. The Unicode forms
// are fixed bit layouts, decoded here strictly (no overlong forms, no surrogates): Win32
// has no UTF-32 code page, and the byte where a conversion stops must be known.
#include <windows.h>

#include <array>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "conversion.hpp"

namespace tessavin {
namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

struct CodePage {
    std::array<char32_t, 256> to_unicode{};
    std::unordered_map<char32_t, unsigned char> from_unicode;
};

CodePage read_code_page(UINT number) {
    CodePage page;
    for (int byte = 0; byte < 256; ++byte) {
        const char one = static_cast<char>(byte);
        wchar_t character = 0;
        const int made = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &one, 1, &character, 1);
        char32_t code = made == 1 ? static_cast<char32_t>(character) : kNoCharacter;
        // Windows-1252 leaves five bytes unassigned; the system maps them to the C1
        // controls of the same value, which the encoding does not hold.
        if (number == 1252 && byte >= 0x80 && byte <= 0x9F && code == static_cast<char32_t>(byte)) {
            code = kNoCharacter;
        }
        page.to_unicode[static_cast<std::size_t>(byte)] = code;
        if (code != kNoCharacter) page.from_unicode.emplace(code, static_cast<unsigned char>(byte));
    }
    return page;
}

const CodePage* code_page(Encoding encoding) {
    static const auto pages = [] {
        std::unordered_map<Encoding, CodePage> read;
        for (const auto& row : supported_encodings()) {
            if (row.form == EncodingForm::SingleByte) {
                read.emplace(row.encoding, read_code_page(row.code_page));
            }
        }
        return read;
    }();
    const auto found = pages.find(encoding);
    return found == pages.end() ? nullptr : &found->second;
}

// The code page of an encoding of several bytes a character, read a character at a time by
// the system; 0 for any other.
UINT multi_byte_page(Encoding encoding) {
    const auto& row = info(encoding);
    return row.form == EncodingForm::MultiByte ? row.code_page : 0;
}

// The bytes of the character that starts `input` in a code page of several bytes a
// character; 0 when it is cut at the end.
std::size_t character_length(UINT page, std::string_view input) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(input[at]); };
    if (page != 54936) {
        if (!IsDBCSLeadByteEx(page, byte(0))) return 1;
        return input.size() < 2 ? 0 : 2;
    }
    // GB18030: one byte, or a lead byte and a second one; a digit second makes four.
    if (byte(0) < 0x81 || byte(0) == 0xFF) return 1;
    if (input.size() < 2) return 0;
    if (byte(1) < 0x30 || byte(1) > 0x39) return 2;
    return input.size() < 4 ? 0 : 4;
}

char32_t code_point_of(const wchar_t* units, int count) {
    if (count == 1) return static_cast<char32_t>(units[0]);
    return 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) +
           (static_cast<char32_t>(units[1]) - 0xDC00);
}

struct Decoded {
    char32_t code;
    std::size_t length;  // 0: cut at the end (EINVAL); code kNoCharacter: EILSEQ
};

Decoded decode_utf8(std::string_view input) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(input[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return {kNoCharacter, 1};
    }
    for (std::size_t at = 1; at < length; ++at) {
        if (at >= input.size()) return {0, 0};
        if ((byte(at) & 0xC0) != 0x80) return {kNoCharacter, 1};
        code = code << 6 | (byte(at) & 0x3F);
        // Overlong, surrogate or too large: known as soon as the second byte is in.
        if (at == 1 && length > 2) {
            const char32_t shifted = code << (6 * (length - 2));
            if (shifted < least || shifted > 0x10FFFF || (shifted >= 0xD800 && shifted <= 0xDFFF)) {
                return {kNoCharacter, 1};
            }
        }
    }
    return {code, length};
}

Decoded decode_one(Encoding from, std::string_view input) {
    const auto& form = info(from);
    if (from == Encoding::Utf8) return decode_utf8(input);
    if (const auto* page = code_page(from)) {
        return {page->to_unicode[static_cast<unsigned char>(input[0])], 1};
    }
    if (const UINT page = multi_byte_page(from)) {
        const std::size_t length = character_length(page, input);
        if (length == 0) return {0, 0};
        wchar_t units[2];
        const int made = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, input.data(),
                                             static_cast<int>(length), units, 2);
        if (made <= 0) return {kNoCharacter, 1};
        return {code_point_of(units, made), length};
    }
    if (input.size() < form.unit) return {0, 0};
    const char32_t unit = code_unit_at(input, 0, form);
    if (form.unit == 4) {
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) return {kNoCharacter, 4};
        return {unit, 4};
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return {kNoCharacter, 2};
    if (unit < 0xD800 || unit > 0xDBFF) return {unit, 2};
    if (input.size() < 4) return {0, 0};
    const char32_t low = code_unit_at(input, 2, form);
    if (low < 0xDC00 || low > 0xDFFF) return {kNoCharacter, 2};
    return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 4};
}

void append_unit(std::string& output, std::uint32_t unit, const EncodingInfo& form) {
    for (std::size_t index = 0; index < form.unit; ++index) {
        const std::size_t shift = 8 * (form.big_endian ? form.unit - 1 - index : index);
        output.push_back(static_cast<char>(unit >> shift & 0xFF));
    }
}

// Appends the character in `to`; false when that encoding does not hold it.
bool encode_one(Encoding to, char32_t code, std::string& output) {
    const auto& form = info(to);
    if (to == Encoding::Utf8) {
        if (code < 0x80) {
            output.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            output.push_back(static_cast<char>(0xC0 | code >> 6));
            output.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            output.push_back(static_cast<char>(0xE0 | code >> 12));
            output.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            output.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            output.push_back(static_cast<char>(0xF0 | code >> 18));
            output.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            output.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            output.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        return true;
    }
    if (const auto* page = code_page(to)) {
        const auto found = page->from_unicode.find(code);
        if (found == page->from_unicode.end()) return false;
        output.push_back(static_cast<char>(found->second));
        return true;
    }
    if (const UINT page = multi_byte_page(to)) {
        wchar_t units[2];
        int count = 1;
        if (code < 0x10000) {
            units[0] = static_cast<wchar_t>(code);
        } else {
            units[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            units[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            count = 2;
        }
        char bytes[8];
        const int made =
            WideCharToMultiByte(page, 0, units, count, bytes, sizeof bytes, nullptr, nullptr);
        if (made <= 0) return false;
        // A character the code page lacks comes out as a look-alike or a default sign: only
        // bytes that read back as the character itself are written.
        wchar_t back[2];
        const int read = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, made, back, 2);
        if (read != count || code_point_of(back, read) != code) return false;
        output.append(bytes, static_cast<std::size_t>(made));
        return true;
    }
    if (form.unit == 4 || code < 0x10000) {
        append_unit(output, code, form);
    } else {
        append_unit(output, 0xD800 + ((code - 0x10000) >> 10), form);
        append_unit(output, 0xDC00 + ((code - 0x10000) & 0x3FF), form);
    }
    return true;
}

}  // namespace

// Each encoding whose row names a code page that this system has.
bool converts(const EncodingInfo& encoding) {
    if (encoding.form == EncodingForm::Unicode) return true;
    const bool by_code_page =
        encoding.form == EncodingForm::SingleByte || encoding.form == EncodingForm::MultiByte;
    return by_code_page && encoding.code_page != 0 && IsValidCodePage(encoding.code_page);
}

Conversion::Conversion(Encoding to, Encoding from) : to_(to), from_(from) {}
Conversion::Conversion(Conversion&& other) noexcept = default;
Conversion& Conversion::operator=(Conversion&& other) noexcept = default;
Conversion::~Conversion() = default;

ConversionStop convert_appending(const Conversion& conversion, std::string_view input,
                                 std::string& output, std::size_t room) {
    output.reserve(output.size() + room);
    std::size_t at = 0;
    while (at < input.size()) {
        const auto decoded = decode_one(conversion.from(), input.substr(at));
        if (decoded.length == 0) return {at, EINVAL};
        if (decoded.code == kNoCharacter) return {at, EILSEQ};
        if (!encode_one(conversion.to(), decoded.code, output)) return {at, EILSEQ};
        at += decoded.length;
    }
    return {at, 0};
}

// Code pages carry no state between characters: nothing is held back.
void finish_appending(const Conversion&, std::string&) {}

}  // namespace tessavin
