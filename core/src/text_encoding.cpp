// The page's UTF-8 text turned into a file's bytes in the encoding it is saved in
// (conversion.hpp), refusing every character that the encoding cannot hold.
#include "tessavin/text_encoding.hpp"

#include <cerrno>

#include "conversion.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

std::size_t character_length(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && is_continuation(text[end])) ++end;
    return end - at;
}

std::uint32_t code_point_of(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return lead;
    std::uint32_t value = lead & (0x7FU >> character.size());
    for (const char byte : character.substr(1)) {
        value = value << 6 | (static_cast<unsigned char>(byte) & 0x3FU);
    }
    return value;
}

// The character at `offset` of the page's text, with its line and column.
Unencodable unencodable_at(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t at = 0; at < offset; ++at) {
        const char byte = text[at];
        const bool lf_follows = at + 1 < text.size() && text[at + 1] == '\n';
        if (byte == '\n' || (byte == '\r' && !lf_follows)) {
            ++line;
            line_start = at + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t at = line_start; at < offset; ++at) {
        if (is_continuation(text[at])) continue;
        // Beyond the BMP: a surrogate pair in the page's strings.
        column += static_cast<unsigned char>(text[at]) >= 0xF0 ? 2 : 1;
    }
    const auto character = text.substr(offset, character_length(text, offset));
    return {std::string(character), code_point_of(character), line, column};
}

// glibc's converters to single-byte encodings skip some characters without a word (the
// tag characters U+E0000 to U+E007F): each character must give exactly one byte, and the
// first that gives none is the one refused.
std::optional<std::size_t> dropped_character(const Conversion& conversion, std::string_view text,
                                             std::size_t bytes_written) {
    std::size_t characters = 0;
    for (const char byte : text) characters += is_continuation(byte) ? 0 : 1;
    if (characters == bytes_written) return std::nullopt;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = character_length(text, at);
        std::string one;
        convert_appending(conversion, text.substr(at, length), one, 8);
        if (one.empty()) return at;
        at += length;
    }
    return std::nullopt;
}

// The first tag character (U+E0000 to U+E007F) of a text, which no legacy encoding of
// several bytes holds either, but which glibc's converters skip without a word.
std::optional<std::size_t> tag_character(std::string_view text) {
    for (std::size_t at = text.find("\xF3\xA0"); at != std::string_view::npos;
         at = text.find("\xF3\xA0", at + 1)) {
        if (at + 2 < text.size() && (text[at + 2] == '\x80' || text[at + 2] == '\x81')) return at;
    }
    return std::nullopt;
}

}  // namespace

Result<std::string, Unencodable> encode_text(std::string_view text, Encoding encoding) {
    if (encoding == Encoding::Utf8) return std::string(text);
    const auto& row = info(encoding);
    // Line and column are counted in the text as the page shows it, without the mark.
    const bool marked = text.starts_with(kByteOrderMark);
    const std::string_view shown = marked ? text.substr(kByteOrderMark.size()) : text;
    const std::string_view converted = row.bom.empty() ? shown : text;
    const std::size_t skipped = text.size() - converted.size();
    const auto shown_offset = [&](std::size_t offset_in_converted) {
        return offset_in_converted + skipped - (marked ? kByteOrderMark.size() : 0);
    };

    const Conversion conversion(encoding, Encoding::Utf8);
    std::string bytes;
    // Room for the longest outcome, so that a big text is converted in one go: one unit per
    // UTF-8 byte at most (ASCII), and a character outside the BMP takes its four bytes.
    const auto stop = convert_appending(conversion, converted, bytes, converted.size() * row.unit);
    if (stop.error != 0) return unencodable_at(shown, shown_offset(stop.consumed));
    finish_appending(conversion, bytes);
    if (row.form == EncodingForm::MultiByte) {
        if (const auto tag = tag_character(converted)) {
            return unencodable_at(shown, shown_offset(*tag));
        }
    }
    if (row.form == EncodingForm::SingleByte) {
        if (const auto dropped = dropped_character(conversion, converted, bytes.size())) {
            return unencodable_at(shown, shown_offset(*dropped));
        }
    }
    return bytes;
}

}  // namespace tessavin
