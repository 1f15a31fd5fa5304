// The supported encodings as data: one row each.
#include "tessavin/encodings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tessavin {
namespace {

// The UTF-32 marks carry an explicit length because they contain NUL bytes: read as a plain C
// string, the little-endian one would stop after FF FE and equal the UTF-16 LE mark, and the
// big-endian one would be empty.
constexpr std::array<EncodingInfo, 8> kEncodings = {{
    {Encoding::Utf8, "UTF-8", "UTF-8", 1, false, "\xEF\xBB\xBF"},
    {Encoding::Utf16Le, "UTF-16LE", "UTF-16 LE", 2, false, "\xFF\xFE"},
    {Encoding::Utf16Be, "UTF-16BE", "UTF-16 BE", 2, true, "\xFE\xFF"},
    {Encoding::Utf32Le, "UTF-32LE", "UTF-32 LE", 4, false, {"\xFF\xFE\0\0", 4}},
    {Encoding::Utf32Be, "UTF-32BE", "UTF-32 BE", 4, true, {"\0\0\xFE\xFF", 4}},
    {Encoding::Windows1252, "WINDOWS-1252", "Windows-1252", 1, false, ""},
    {Encoding::Iso8859_1, "ISO-8859-1", "ISO-8859-1", 1, false, ""},
    {Encoding::Iso8859_15, "ISO-8859-15", "ISO-8859-15", 1, false, ""},
}};

// Ignores case but not punctuation or length: "utf-8" matches "UTF-8", "utf8" does not. The casts
// matter because toupper is undefined for negative char values.
bool same_letters(std::string_view one, std::string_view other) {
    return std::ranges::equal(one, other, [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::span<const EncodingInfo> supported_encodings() {
    return kEncodings;
}

// Every encoding passed in must have a row in kEncodings, since the search result is dereferenced
// without a check for the end.
const EncodingInfo& info(Encoding encoding) {
    return *std::ranges::find(kEncodings, encoding, &EncodingInfo::encoding);
}

// Compares with the first of the two names in a row, so "utf-16le" is found but "UTF-16 LE" gives
// nullopt.
std::optional<Encoding> encoding_named(std::string_view name) {
    const auto found = std::ranges::find_if(
        kEncodings, [name](const EncodingInfo& row) { return same_letters(row.name, name); });
    if (found == kEncodings.end()) return std::nullopt;
    return found->encoding;
}

// Joined once, on the first call; later calls return the same string.
const std::string& encoding_names() {
    static const std::string names = [] {
        std::string joined;
        for (const auto& row : kEncodings) {
            joined += (joined.empty() ? "" : ", ") + std::string(row.name);
        }
        return joined;
    }();
    return names;
}

}  // namespace tessavin
