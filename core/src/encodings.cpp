// The supported encodings as data: one row each, grouped as the page offers them. A row is
// supported where this system converts it (conversion_*.cpp); every name is glibc iconv's.
#include "tessavin/encodings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "conversion.hpp"

namespace tessavin {
namespace {

using Form = EncodingForm;

// Region headings, in the page's language. Rows of one group share a constant, so that a heading
// is spelled in one place and compares equal across its rows.
constexpr std::string_view kUnicode = "Unicode";
constexpr std::string_view kWestern = "Europe de l’Ouest";
constexpr std::string_view kCentral = "Europe centrale";
constexpr std::string_view kCyrillic = "Cyrillique";
constexpr std::string_view kGreek = "Grec";
constexpr std::string_view kTurkish = "Turc";
constexpr std::string_view kBaltic = "Baltique";
constexpr std::string_view kHebrew = "Hébreu";
constexpr std::string_view kArabic = "Arabe";
constexpr std::string_view kJapanese = "Japonais";
constexpr std::string_view kSimplifiedChinese = "Chinois simplifié";
constexpr std::string_view kTraditionalChinese = "Chinois traditionnel";
constexpr std::string_view kKorean = "Coréen";
constexpr std::string_view kThai = "Thaï";
constexpr std::string_view kVietnamese = "Vietnamien";

// The first rows are the Encoding values named in encodings.hpp, in their order.
constexpr EncodingInfo kRows[] = {
    // name, label, region, form, unit, big endian, mark, Windows code page, uchardet's name, wider
    {"UTF-8", "UTF-8", kUnicode, Form::Unicode, 1, false, "\xEF\xBB\xBF", 65001, "", ""},
    {"UTF-16LE", "UTF-16 LE", kUnicode, Form::Unicode, 2, false, "\xFF\xFE", 1200, "", ""},
    {"UTF-16BE", "UTF-16 BE", kUnicode, Form::Unicode, 2, true, "\xFE\xFF", 1201, "", ""},
    {"UTF-32LE",
     "UTF-32 LE",
     kUnicode,
     Form::Unicode,
     4,
     false,
     {"\xFF\xFE\0\0", 4},
     12000,
     "",
     ""},
    {"UTF-32BE", "UTF-32 BE", kUnicode, Form::Unicode, 4, true, {"\0\0\xFE\xFF", 4}, 12001, "", ""},
    {"WINDOWS-1252", "Windows-1252", kWestern, Form::SingleByte, 1, false, "", 1252, "", ""},
    {"ISO-8859-1", "ISO-8859-1", kWestern, Form::SingleByte, 1, false, "", 28591, "", ""},
    {"ISO-8859-15", "ISO-8859-15", kWestern, Form::SingleByte, 1, false, "", 28605, "", ""},
    {"IBM850", "DOS 850", kWestern, Form::SingleByte, 1, false, "", 850, "", ""},
    {"MACINTOSH", "Mac Roman", kWestern, Form::SingleByte, 1, false, "", 10000, "", ""},
    {"ISO-8859-3", "ISO-8859-3 (Europe du Sud)", kWestern, Form::SingleByte, 1, false, "", 28593,
     "", ""},
    {"WINDOWS-1250", "Windows-1250", kCentral, Form::SingleByte, 1, false, "", 1250, "", ""},
    {"ISO-8859-2", "ISO-8859-2", kCentral, Form::SingleByte, 1, false, "", 28592, "", ""},
    {"IBM852", "DOS 852", kCentral, Form::SingleByte, 1, false, "", 852, "", ""},
    {"MAC-CENTRALEUROPE", "Mac Europe centrale", kCentral, Form::SingleByte, 1, false, "", 10029,
     "", ""},
    {"ISO-8859-16", "ISO-8859-16", kCentral, Form::SingleByte, 1, false, "", 0, "", ""},
    {"WINDOWS-1251", "Windows-1251", kCyrillic, Form::SingleByte, 1, false, "", 1251, "", ""},
    {"ISO-8859-5", "ISO-8859-5", kCyrillic, Form::SingleByte, 1, false, "", 28595, "", ""},
    {"KOI8-R", "KOI8-R", kCyrillic, Form::SingleByte, 1, false, "", 20866, "", ""},
    {"KOI8-U", "KOI8-U", kCyrillic, Form::SingleByte, 1, false, "", 21866, "", ""},
    {"IBM866", "DOS 866", kCyrillic, Form::SingleByte, 1, false, "", 866, "", ""},
    {"IBM855", "DOS 855", kCyrillic, Form::SingleByte, 1, false, "", 855, "", ""},
    {"MAC-CYRILLIC", "Mac cyrillique", kCyrillic, Form::SingleByte, 1, false, "", 10007, "", ""},
    {"WINDOWS-1253", "Windows-1253", kGreek, Form::SingleByte, 1, false, "", 1253, "", ""},
    {"ISO-8859-7", "ISO-8859-7", kGreek, Form::SingleByte, 1, false, "", 28597, "", ""},
    {"WINDOWS-1254", "Windows-1254", kTurkish, Form::SingleByte, 1, false, "", 1254, "", ""},
    {"ISO-8859-9", "ISO-8859-9", kTurkish, Form::SingleByte, 1, false, "", 28599, "", ""},
    {"WINDOWS-1257", "Windows-1257", kBaltic, Form::SingleByte, 1, false, "", 1257, "", ""},
    {"ISO-8859-13", "ISO-8859-13", kBaltic, Form::SingleByte, 1, false, "", 28603, "", ""},
    {"ISO-8859-4", "ISO-8859-4", kBaltic, Form::SingleByte, 1, false, "", 28594, "", ""},
    {"ISO-8859-10", "ISO-8859-10 (nordique)", kBaltic, Form::SingleByte, 1, false, "", 0, "", ""},
    // glibc composes a Hebrew letter with the points that follow it.
    {"WINDOWS-1255", "Windows-1255", kHebrew, Form::MultiByte, 1, false, "", 0, "", ""},
    {"ISO-8859-8", "ISO-8859-8", kHebrew, Form::SingleByte, 1, false, "", 28598, "", ""},
    {"WINDOWS-1256", "Windows-1256", kArabic, Form::SingleByte, 1, false, "", 1256, "", ""},
    {"ISO-8859-6", "ISO-8859-6", kArabic, Form::SingleByte, 1, false, "", 28596, "", ""},
    // uchardet names Microsoft's Shift_JIS (NEC and IBM signs) SHIFT_JIS too.
    {"SHIFT_JIS", "Shift_JIS", kJapanese, Form::MultiByte, 1, false, "", 0, "SJIS", "CP932"},
    {"CP932", "Windows-31J (CP932)", kJapanese, Form::MultiByte, 1, false, "", 932, "", ""},
    {"EUC-JP", "EUC-JP", kJapanese, Form::MultiByte, 1, false, "", 0, "", ""},
    {"ISO-2022-JP", "ISO-2022-JP", kJapanese, Form::Stateful, 1, false, "", 0, "", ""},
    {"GB18030", "GB18030", kSimplifiedChinese, Form::MultiByte, 1, false, "", 54936, "GB2312", ""},
    {"ISO-2022-CN", "ISO-2022-CN", kSimplifiedChinese, Form::Stateful, 1, false, "", 0, "", ""},
    {"BIG5", "Big5", kTraditionalChinese, Form::MultiByte, 1, false, "", 0, "", "BIG5-HKSCS"},
    {"BIG5-HKSCS", "Big5-HKSCS", kTraditionalChinese, Form::MultiByte, 1, false, "", 0, "", ""},
    {"EUC-TW", "EUC-TW", kTraditionalChinese, Form::MultiByte, 1, false, "", 0, "", ""},
    {"EUC-KR", "EUC-KR", kKorean, Form::MultiByte, 1, false, "", 0, "", "CP949"},
    {"CP949", "UHC (CP949)", kKorean, Form::MultiByte, 1, false, "", 949, "UHC", ""},
    {"ISO-2022-KR", "ISO-2022-KR", kKorean, Form::Stateful, 1, false, "", 0, "", ""},
    {"TIS-620", "TIS-620", kThai, Form::SingleByte, 1, false, "", 0, "", "ISO-8859-11"},
    {"ISO-8859-11", "ISO-8859-11", kThai, Form::SingleByte, 1, false, "", 0, "", ""},
    {"CP874", "Windows-874", kThai, Form::SingleByte, 1, false, "", 874, "", ""},
    {"WINDOWS-1258", "Windows-1258", kVietnamese, Form::MultiByte, 1, false, "", 0, "", ""},
    {"VISCII", "VISCII", kVietnamese, Form::SingleByte, 1, false, "", 0, "", ""},
};

// Gives each row its position as its Encoding value, which makes the value an index into this
// table: UTF-8 is 0, WINDOWS-1252 is 5, ISO-8859-15 is 7. Encodings without a name in the enum are
// known by that number alone. A row inserted in the middle renumbers those after it, so the named
// ones must keep their places at the top.
constexpr auto kEncodings = [] {
    std::array<EncodingInfo, std::size(kRows)> table{};
    for (std::size_t index = 0; index < table.size(); ++index) {
        table[index] = kRows[index];
        table[index].encoding = static_cast<Encoding>(index);
    }
    return table;
}();

// Stops the build when a row added or removed further up shifts this one from its enum value. It
// looks at this row alone: the order of the rows before it has to be kept by hand.
static_assert(kEncodings[static_cast<std::size_t>(Encoding::Iso8859_15)].name == "ISO-8859-15");

// Ignores case but nothing else: "utf-8" matches "UTF-8", while "utf8" does not, its length being
// different.
bool same_letters(std::string_view one, std::string_view other) {
    return std::ranges::equal(one, other, [](char a, char b) {
        // toupper is undefined for a negative value other than EOF, which a plain char above 0x7F
        // can be; hence the casts.
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

// The rows this system converts, in table order. The list is made once, on first use, because
// converts() asks the system about each row. A position here is not an Encoding value: on Windows
// ISO-8859-16 has code page 0 and is left out, so later rows move up. Use the row's `encoding`
// field instead.
const std::vector<EncodingInfo>& supported() {
    static const auto rows = [] {
        std::vector<EncodingInfo> kept;
        for (const auto& row : kEncodings) {
            if (converts(row)) kept.push_back(row);
        }
        return kept;
    }();
    return rows;
}

}  // namespace

// The span looks into a static vector that is not changed after it is made, so it may be kept
// while the program runs.
std::span<const EncodingInfo> supported_encodings() {
    return supported();
}

// Reads the full table, not the supported list, so it also describes an encoding that this system
// cannot convert. The index is not checked: the value must be a named Encoding or come from a row.
const EncodingInfo& info(Encoding encoding) {
    return kEncodings[static_cast<std::size_t>(encoding)];
}

// Searches supported rows only. A name that is in the table but cannot be converted here gives
// nullopt, the same as an unknown name, so a value returned from here can be given to a
// Conversion.
std::optional<Encoding> encoding_named(std::string_view name) {
    const auto& rows = supported();
    const auto found = std::ranges::find_if(
        rows, [name](const EncodingInfo& row) { return same_letters(row.name, name); });
    if (found == rows.end()) return std::nullopt;
    return found->encoding;
}

// Turns a charset name from uchardet into an encoding that can be used here. The full table is
// searched first, so that a charset is recognised even where its own row is not supported, and the
// choice between that row and its wider one comes after. "UHC" finds CP949 and "GB2312" finds
// GB18030 through their detected_as names.
std::optional<Encoding> encoding_detected_as(std::string_view charset) {
    // The first matching row wins. A row with an empty detected_as is compared by its name alone,
    // or an empty charset would match it.
    const auto found = std::ranges::find_if(kEncodings, [charset](const EncodingInfo& row) {
        return same_letters(row.name, charset) ||
               (!row.detected_as.empty() && same_letters(row.detected_as, charset));
    });
    if (found == kEncodings.end()) return std::nullopt;
    // Where this system lacks it, the wider encoding reads its files.
    if (const auto kept = encoding_named(found->name)) return kept;
    // On Windows SHIFT_JIS has code page 0, so its files are read as CP932 if the system has that
    // page. Only one step is taken: BIG5 leads to BIG5-HKSCS, which has code page 0 too, and the
    // answer there is nullopt.
    return encoding_named(found->wider);
}

// The supported names as one text, such as "UTF-8, UTF-16LE, UTF-16BE", built on the first call
// and returned by reference from then on.
const std::string& encoding_names() {
    static const std::string names = [] {
        std::string joined;
        for (const auto& row : supported()) {
            // The separator goes before each name except the first, when `joined` is still empty,
            // so none is left at the end.
            joined += (joined.empty() ? "" : ", ") + std::string(row.name);
        }
        return joined;
    }();
    return names;
}

}  // namespace tessavin
