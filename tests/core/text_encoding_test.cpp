// Which encoding a file's bytes are read in, the check of those bytes, their conversion
// part by part, and the page's text turned back into bytes for a save.
#include "tessavin/text_encoding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "tessavin/encodings.hpp"
#include "tessavin/text_streams.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using namespace std::string_literals;

// « 日本語のテキストです。これはテストです、よろしく。» in Shift_JIS.
const std::string kShiftJis =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x42"
    "\x82\xB1\x82\xEA\x82\xCD\x83\x65\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x41\x82\xE6\x82\xEB"
    "\x82\xB5\x82\xAD\x81\x42\x0A";

// A Russian sentence, in Windows-1251 and KOI8-R.
const std::string kRussianUtf8 =
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных "
    "губерний даст мощный толчок подъёму сельского хозяйства.\n";

// `text` in `to`; empty where this system does not convert it.
std::string converted(const std::string& text, const char* to) {
    const auto encoding = encoding_named(to);
    return encoding ? encode_text(text, *encoding).value() : std::string();
}

const std::string kRussian1251 = converted(kRussianUtf8, "WINDOWS-1251");
const std::string kRussianKoi8 = converted(kRussianUtf8, "KOI8-R");

std::string detected_name(std::string_view bytes, std::optional<Encoding> forced = std::nullopt) {
    const auto detected = detect_encoding(bytes, forced);
    if (!detected.ok()) return "refused: " + detected.failure().reason;
    return std::string(info(detected.value().encoding).name);
}

TEST(SupportedEncodings, AreNamedOnceAndFoundInAnyLetterCase) {
    for (const auto& row : supported_encodings()) {
        SCOPED_TRACE(row.name);
        // Looking a name up must lead back to its own row. Two rows sharing a name with different
        // encodings would fail here, since one name can only answer one of them.
        EXPECT_EQ(encoding_named(row.name), row.encoding);
        std::string lower(row.name);
        for (char& letter : lower) letter = static_cast<char>(std::tolower(letter));
        EXPECT_EQ(encoding_named(lower), row.encoding);
        EXPECT_NE(encoding_names().find(row.name), std::string::npos);
    }
    // Letter case is the sole freedom: a missing hyphen, an alias, a name without its byte order
    // and a space on either side must all answer no value.
    for (const char* unknown : {"", "UTF8", "latin1", "CP1252", "UTF-16", " UTF-8", "UTF-8 "}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(encoding_named(unknown).has_value());
    }
}

// A single-byte row is checked against a table of its bytes: each must read alone as one
// character or not at all (glibc composes Windows-1255's and Windows-1258's letters with
// the accents after them, so they are not of that form).
TEST(SupportedEncodings, SingleByteOnesReadEachByteAlone) {
    for (const auto& row : supported_encodings()) {
        if (row.form != EncodingForm::SingleByte) continue;
        SCOPED_TRACE(row.name);
        for (int byte = 1; byte < 256; ++byte) {
            const char one = static_cast<char>(byte);
            StreamDecoder decoder(row.encoding);
            std::string text;
            const auto taken = decoder.decode(std::string_view(&one, 1), text);
            if (!taken || *taken == 0) continue;
            EXPECT_EQ(
                std::ranges::count_if(
                    text,
                    [](char unit) { return (static_cast<unsigned char>(unit) & 0xC0) != 0x80; }),
                1)
                << "byte " << byte;
        }
    }
}

TEST(DetectEncoding, FindsTheEncodingFromTheMarkTheBytesOrTheDetector) {
    const std::string latin1 = "caf\xE9 cr\xE8me\r\n";
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"empty file", "", "UTF-8"},
        {"ASCII", "notes\n", "UTF-8"},
        {"UTF-8", "caf\xC3\xA9\n", "UTF-8"},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "UTF-8"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", "UTF-8"},
        {"UTF-16 LE mark", "\xFF\xFE"s + testing::widen(latin1, 2, false), "UTF-16LE"},
        {"UTF-16 BE mark", "\xFE\xFF"s + testing::widen(latin1, 2, true), "UTF-16BE"},
        {"UTF-16 LE mark, then NUL characters",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         "UTF-16LE"},
        {"UTF-32 LE mark", "\xFF\xFE\0\0"s + testing::widen(latin1, 4, false), "UTF-32LE"},
        {"UTF-32 BE mark", "\0\0\xFE\xFF"s + testing::widen(latin1, 4, true), "UTF-32BE"},
        {"UTF-16 LE text starting with U+0000: not UTF-32", "\xFF\xFE\0\0a\0"s, "UTF-16LE"},
        {"a French line from an older Windows program", latin1, "WINDOWS-1252"},
        {"curly quotes and the euro",
         "\x93"
         "Bonjour\x94 dit l\x92\xE9l\xE8ve, 5 \x80\n",
         "WINDOWS-1252"},
        {"a short Western word that uchardet calls DOS 852", "na\xEFve\n", "WINDOWS-1252"},
        {"a short Western line that uchardet calls ISO-8859-2", "ligne\ncaf\xE9\n", "WINDOWS-1252"},
        {"the currency sign by a number is the euro", "Le prix est de 12 \xA4 pour l'\xE9t\xE9.\n",
         "ISO-8859-15"},
        {"the currency sign with Windows-1252 quotes stays", "\x93prix\x94 12 \xA4\n",
         "WINDOWS-1252"},
        {"a French paragraph",
         converted("Il était une fois une bère qui rêvait de là-bas. À l'école, élèves et maîtres "
                   "préfèrent le français : déjà vu, très sûr, où est la fête ?\n",
                   "WINDOWS-1252"),
         "WINDOWS-1252"},
        {"Japanese", kShiftJis, "SHIFT_JIS"},
        {"Japanese with a sign only Microsoft's Shift_JIS has", "\x87\x40 " + kShiftJis, "CP932"},
        {"Russian", kRussian1251, "WINDOWS-1251"},
        {"Russian in KOI8-R", kRussianKoi8, "KOI8-R"},
        {"a byte Windows-1252 lacks, guessed ISO-8859-1", "Caf\xE9 \x81 cr\xE8me et g\xE2teau\n",
         "ISO-8859-1"},
        {"accents after a long ASCII start", std::string(100000, 'a') + "\ncaf\xE9 cr\xE8me\n",
         "WINDOWS-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!testing::runs_here(encoding_named(c.expected), c.label)) continue;
        EXPECT_EQ(detected_name(c.bytes), c.expected);
    }
}

// What the user reads when a file is refused: what it seems to be, and where the first byte
// that does not fit is (counted from 0, with its line).
TEST(DetectEncoding, RefusesWhatIsNotTextSayingWhereAndWhy) {
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<Encoding> forced;
        std::string reason;
        const char* needs = nullptr;  // the legacy encoding forced, where this system has it
    };
    const Case cases[] = {
        {"an image", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0"s,
         std::nullopt,
         "le fichier ne semble pas être du texte (type " + testing::kPngType +
             ") : octet nul à la position 8"},
        {"UTF-16 without a mark is not guessed", "h\0i\0\n\0"s, std::nullopt,
         "le fichier ne semble pas être du texte (type application/octet-stream) : octet nul à "
         "la position 1"},
        {"valid UTF-8 with a NUL", "caf\xC3\xA9\0 ok\n"s, std::nullopt,
         "le fichier ne semble pas être du texte (type application/octet-stream) : octet nul à "
         "la position 5"},
        {"a NUL in a single-byte encoding forced", "a\0b"s, Encoding::Windows1252,
         "le fichier ne semble pas être du texte (type application/octet-stream) : octet nul à "
         "la position 1"},
        {"Shift_JIS with a lead byte before a line feed", "\x93\xFA\x96\n",
         encoding_named("SHIFT_JIS"), "octet 0x96 invalide en Shift_JIS à la position 2 (ligne 1)",
         "SHIFT_JIS"},
        {"Shift_JIS cut after a lead byte", "\x93\xFA\x96", encoding_named("SHIFT_JIS"),
         "le fichier se termine au milieu d’un caractère Shift_JIS à la position 2 (ligne 1)",
         "SHIFT_JIS"},
        {"GB18030 cut in a four-byte character", "a\n\x81\x30\x81", encoding_named("GB18030"),
         "le fichier se termine au milieu d’un caractère GB18030 à la position 2 (ligne 2)",
         "GB18030"},
        {"Windows-1258 bytes that a save would write as one", "a\xEC\n",
         encoding_named("WINDOWS-1258"),
         "l’octet 0x61 à la position 0 (ligne 1) ne serait pas réécrit à l’identique en "
         "Windows-1258",
         "WINDOWS-1258"},
        {"a sign Microsoft's Shift_JIS has twice", "\x87\x90", encoding_named("CP932"),
         "l’octet 0x87 à la position 0 (ligne 1) ne serait pas réécrit à l’identique en "
         "Windows-31J (CP932)",
         "CP932"},
        {"a NUL in Shift_JIS", "a\0b"s, encoding_named("SHIFT_JIS"),
         "le fichier ne semble pas être du texte (type application/octet-stream) : octet nul à "
         "la position 1",
         "SHIFT_JIS"},
        {"UTF-8 mark, then Windows-1252",
         "\xEF\xBB\xBF"
         "caf\xE9",
         std::nullopt, "octet 0xE9 invalide en UTF-8 à la position 6 (ligne 1)"},
        {"Windows-1252 forced as UTF-8", "ligne\ncaf\xE9\n", Encoding::Utf8,
         "octet 0xE9 invalide en UTF-8 à la position 9 (ligne 2)"},
        {"a byte Windows-1252 lacks, forced", "a\nb\n\x81", Encoding::Windows1252,
         "octet 0x81 invalide en Windows-1252 à la position 4 (ligne 3)"},
        {"UTF-16 cut in a code unit", "a\0b"s, Encoding::Utf16Le,
         "le fichier se termine au milieu d’un caractère UTF-16 LE à la position 2 (ligne 1)"},
        {"UTF-16 cut in a surrogate pair", "a\0\x3D\xD8"s, Encoding::Utf16Le,
         "le fichier se termine au milieu d’un caractère UTF-16 LE à la position 2 (ligne 1)"},
        {"UTF-16 low surrogate alone, third line", "\n\0\n\0\x00\xDC"s, Encoding::Utf16Le,
         "octets 0x00 0xDC invalides en UTF-16 LE à la position 4 (ligne 3)"},
        {"UTF-16 high surrogate before a letter", "\xD8\x3D\0a"s, Encoding::Utf16Be,
         "octets 0xD8 0x3D invalides en UTF-16 BE à la position 0 (ligne 1)"},
        {"UTF-16 BE read as LE", "\xFE\xFF\0\xD8\0\n"s, Encoding::Utf16Le,
         "octets 0x00 0xD8 invalides en UTF-16 LE à la position 2 (ligne 1)"},
        {"UTF-32 beyond U+10FFFF", "\0\x11\0\0"s, Encoding::Utf32Be,
         "octets 0x00 0x11 0x00 0x00 invalides en UTF-32 BE à la position 0 (ligne 1)"},
        {"UTF-32 surrogate", "\0\xD8\0\0"s, Encoding::Utf32Le,
         "octets 0x00 0xD8 0x00 0x00 invalides en UTF-32 LE à la position 0 (ligne 1)"},
        {"UTF-32 cut", "a\0\0\0b\0"s, Encoding::Utf32Le,
         "le fichier se termine au milieu d’un caractère UTF-32 LE à la position 4 (ligne 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needs && !testing::runs_here(encoding_named(c.needs), c.label)) continue;
        EXPECT_EQ(detected_name(c.bytes, c.forced), "refused: " + c.reason);
        // The refusal carries the position its message names.
        const auto detected = detect_encoding(c.bytes, c.forced);
        ASSERT_FALSE(detected.ok());
        const auto at = c.reason.find("position ") + std::string_view("position ").size();
        EXPECT_EQ(detected.failure().offset, std::stoul(c.reason.substr(at)));
    }
}

// The whole-file check and iconv's conversion of each part must agree on every byte: a
// file the check lets through converts whole, one it refuses would not.
TEST(DetectEncoding, AgreesWithTheConversionOnEdgeCases) {
    struct Case {
        const char* label;
        std::string bytes;
        Encoding encoding;
    };
    const Case cases[] = {
        {"UTF-16 surrogate pair", "\x3D\xD8\x00\xDE"s, Encoding::Utf16Le},
        {"UTF-16 noncharacter U+FFFF", "\xFF\xFF"s, Encoding::Utf16Le},
        {"UTF-16 U+0000", "\0\0"s, Encoding::Utf16Be},
        {"UTF-16 low before high", "\x00\xDE\x3D\xD8"s, Encoding::Utf16Le},
        {"UTF-16 two highs", "\x3D\xD8\x3D\xD8\x00\xDE"s, Encoding::Utf16Le},
        {"UTF-32 U+10FFFF", "\xFF\xFF\x10\x00"s, Encoding::Utf32Le},
        {"UTF-32 U+110000", "\x00\x00\x11\x00"s, Encoding::Utf32Le},
        {"UTF-32 high bit", "\x80\0\0\0"s, Encoding::Utf32Be},
        {"UTF-32 low surrogate", "\x00\xDC\x00\x00"s, Encoding::Utf32Le},
        {"Windows-1252 every defined byte", "\x80\x82\x8E\x9C\x9F\xA0\xFF", Encoding::Windows1252},
        {"Windows-1252 0x8D", "\x8D", Encoding::Windows1252},
        {"Windows-1252 0x90", "\x90", Encoding::Windows1252},
        {"ISO-8859-1 C1 controls", "\x81\x8D\x9F", Encoding::Iso8859_1},
        {"ISO-8859-15 every high byte", "\x80\xA4\xBD\xFF", Encoding::Iso8859_15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const bool accepted = detect_encoding(c.bytes, c.encoding).ok();
        StreamDecoder decoder(c.encoding);
        std::string text;
        const auto taken = decoder.decode(c.bytes, text);
        EXPECT_EQ(accepted, taken && *taken == c.bytes.size());
    }
}

TEST(StreamDecoder, CarriesACharacterCutBetweenPartsToTheNext) {
    struct Case {
        const char* label;
        std::optional<Encoding> encoding;  // nothing where this system lacks it
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"UTF-16 LE surrogate pair", Encoding::Utf16Le,
         "a\0\x3D\xD8\x00\xDE"
         "b\0"s,
         "a\xF0\x9F\x98\x80"
         "b"},
        {"UTF-16 BE with its mark", Encoding::Utf16Be, "\xFE\xFF\0\xE9\x20\xAC"s,
         "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC"},
        {"UTF-32 BE", Encoding::Utf32Be, "\0\x01\xF6\x00\0\0\0\n"s, "\xF0\x9F\x98\x80\n"},
        {"UTF-8", Encoding::Utf8, "\xE2\x82\xAC\xC3\xA9", "\xE2\x82\xAC\xC3\xA9"},
        {"Windows-1252", Encoding::Windows1252, "\x80\x9C\xE9", "\xE2\x82\xAC\xC5\x93\xC3\xA9"},
        {"Shift_JIS", encoding_named("SHIFT_JIS"),
         "\x93\xFA\x96\x7B"
         "a",
         "日本a"},
        {"EUC-JP, three bytes", encoding_named("EUC-JP"), "\x8F\xB0\xA1\xC6\xFC", "丂日"},
        {"GB18030, four bytes", encoding_named("GB18030"), "\x81\x30\x81\x30\xD6\xD0",
         "\xC2\x80中"},
        {"ISO-2022-JP, an escape sequence", encoding_named("ISO-2022-JP"), "\x1B$BF|K\\\x1B(Ba",
         "日本a"},
        // The letter waits for the accent that may follow, up to the file's end.
        {"Windows-1258, a letter and its accent", encoding_named("WINDOWS-1258"),
         "ba\xEC"
         "a",
         "b\xC3\xA1"
         "a"},
    };
    for (const auto& c : cases) {
        if (!testing::runs_here(c.encoding, c.label)) continue;
        // Every way of cutting the bytes in two gives the same text.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.label) + ", cut at " + std::to_string(cut));
            StreamDecoder decoder(*c.encoding);
            std::string text;
            const auto first = decoder.decode(std::string_view(c.bytes).substr(0, cut), text);
            ASSERT_TRUE(first.has_value());
            const auto second = decoder.decode(std::string_view(c.bytes).substr(*first), text);
            ASSERT_TRUE(second.has_value());
            decoder.finish(text);
            EXPECT_EQ(*first + *second, c.bytes.size());
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(PartEndTest, NeverCutsACodeUnitASurrogatePairOrACrLfPair) {
    // `limit` is a number of bytes counted from `start`, while `end` is an offset in the whole of
    // `bytes`: start 2 with limit 6 gives end 8.
    struct Case {
        const char* label;
        Encoding encoding;
        std::string bytes;
        std::size_t start;
        std::size_t limit;
        std::size_t end;
    };
    // A line break is used when it lies late enough in the part: one ending at 6 of 8 is taken,
    // one ending at 2 of 8 is not and the line is cut at 8. When the limit splits something, the
    // end moves back: with CR at 6 and LF at 8, a limit of 8 gives 6. The unit 0A 01 is U+010A, so
    // searching for the single byte 0x0A would find a false break.
    const Case cases[] = {
        {"rest fits", Encoding::Utf16Le, "a\0b\0"s, 0, 4, 4},
        {"after the last line break", Encoding::Utf16Le, "a\0b\0\n\0c\0d\0e\0"s, 0, 8, 6},
        {"break too early: cut the line", Encoding::Utf16Le, "\n\0b\0c\0d\0e\0f\0"s, 0, 8, 8},
        {"line feed in big-endian units", Encoding::Utf16Be, "\0a\0b\0\n\0c\0d"s, 0, 8, 6},
        {"a byte 0x0A inside a unit is no line feed", Encoding::Utf16Le,
         "a\0\x0A\x01"
         "c\0d\0e\0"s,
         0, 8, 8},
        {"limit rounded down to whole units", Encoding::Utf16Le, "a\0b\0c\0d\0e\0"s, 0, 7, 6},
        {"never after a high surrogate", Encoding::Utf16Le,
         "a\0b\0c\0\x3D\xD8\x00\xDE"
         "z\0"s,
         0, 8, 6},
        {"CR LF kept together", Encoding::Utf16Le, "a\0b\0c\0\r\0\n\0z\0"s, 0, 8, 6},
        {"from an offset", Encoding::Utf16Le, "x\0a\0b\0c\0\r\0\n\0"s, 2, 6, 8},
        {"UTF-32 units", Encoding::Utf32Le, "a\0\0\0b\0\0\0c\0\0\0"s, 0, 6, 4},
        {"UTF-32 CR LF", Encoding::Utf32Be, "\0\0\0a\0\0\0\r\0\0\0\n\0\0\0b"s, 0, 8, 4},
        {"Windows-1252 CR LF", Encoding::Windows1252, "abcdefg\r\nxy", 0, 8, 7},
        {"Windows-1252 any byte ends a character", Encoding::Windows1252, "abcdefg\xE9z", 0, 8, 8},
        {"UTF-8 as before", Encoding::Utf8, "abcdefg\xC3\xA9z", 0, 8, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(part_end(c.bytes, c.start, c.limit, c.encoding), c.end);
    }
}

TEST(EncodeText, WritesEachEncodingsBytesAndItsMarkWhenAskedFor) {
    const std::string text = "caf\xC3\xA9\r\n";
    const std::string marked = "\xEF\xBB\xBF" + text;
    struct Case {
        const char* label;
        std::string text;
        std::optional<Encoding> encoding;  // nothing where this system lacks it
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8 as given", marked, Encoding::Utf8, marked},
        {"UTF-16 LE, no mark", text, Encoding::Utf16Le, testing::widen("caf\xE9\r\n", 2, false)},
        {"UTF-16 BE with its mark", marked, Encoding::Utf16Be,
         "\xFE\xFF"s + testing::widen("caf\xE9\r\n", 2, true)},
        {"UTF-32 LE with its mark", marked, Encoding::Utf32Le,
         "\xFF\xFE\0\0"s + testing::widen("caf\xE9\r\n", 4, false)},
        {"UTF-16 surrogate pair", "\xF0\x9F\x98\x80", Encoding::Utf16Le, "\x3D\xD8\x00\xDE"s},
        {"Windows-1252", "\xE2\x82\xAC \xC5\x93 \xE2\x80\x9C", Encoding::Windows1252,
         "\x80 \x9C \x93"},
        {"Windows-1252 has no mark: dropped", marked, Encoding::Windows1252, "caf\xE9\r\n"},
        {"ISO-8859-15 euro", "\xE2\x82\xAC", Encoding::Iso8859_15, "\xA4"},
        {"ISO-8859-1 C1 control kept", "\xC2\x81", Encoding::Iso8859_1, "\x81"},
        {"empty", "", Encoding::Utf16Le, ""},
        {"NUL kept", "a\0b"s, Encoding::Windows1252, "a\0b"s},
        {"Shift_JIS", "日本a", encoding_named("SHIFT_JIS"),
         "\x93\xFA\x96\x7B"
         "a"},
        {"Shift_JIS has no mark: dropped", "\xEF\xBB\xBF日", encoding_named("SHIFT_JIS"),
         "\x93\xFA"},
        {"GB18030 holds every character", "\xF0\x9F\x98\x80", encoding_named("GB18030"),
         "\x94\x39\xFC\x36"},
        {"Windows-1258 writes a letter it lacks as a letter and an accent", "\xE1\xBA\xA5",
         encoding_named("WINDOWS-1258"), "\xE2\xEC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!testing::runs_here(c.encoding, c.label)) continue;
        const auto encoded = encode_text(c.text, *c.encoding);
        ASSERT_TRUE(encoded.ok());
        EXPECT_EQ(encoded.value(), c.bytes);
    }
}

TEST(EncodeText, NamesTheFirstCharacterTheEncodingCannotHoldAndWhereItIs) {
    struct Case {
        const char* label;
        std::string text;
        std::optional<Encoding> encoding;  // nothing where this system lacks it
        std::string character;
        std::uint32_t code_point;
        std::size_t line;
        std::size_t column;
    };
    const Case cases[] = {
        {"snowman on the second line", "ligne\r\nun \xE2\x98\x83 ici", Encoding::Windows1252,
         "\xE2\x98\x83", 0x2603, 2, 4},
        {"œ has no place in ISO-8859-1", "c\xC5\x93ur", Encoding::Iso8859_1, "\xC5\x93", 0x153, 1,
         2},
        {"the euro neither", "5 \xE2\x82\xAC", Encoding::Iso8859_1, "\xE2\x82\xAC", 0x20AC, 1, 3},
        {"¤ has no place in ISO-8859-15", "\xC2\xA4", Encoding::Iso8859_15, "\xC2\xA4", 0xA4, 1, 1},
        {"LF, CR LF and a lone CR each end a line", "a\rb\r\nc\nd\xF0\x9F\x98\x80",
         Encoding::Windows1252, "\xF0\x9F\x98\x80", 0x1F600, 4, 2},
        {"columns count the characters before it", "\xC3\xA9\xC3\xA9\xE2\x82\xAC\xE2\x98\x83",
         Encoding::Windows1252, "\xE2\x98\x83", 0x2603, 1, 4},
        {"the mark is not counted", "\xEF\xBB\xBF\xE2\x82\xAC\xE2\x98\x83", Encoding::Windows1252,
         "\xE2\x98\x83", 0x2603, 1, 2},
        // glibc would drop a tag character without a word.
        {"a tag character is refused, not dropped", "a\xF3\xA0\x80\x81z", Encoding::Windows1252,
         "\xF3\xA0\x80\x81", 0xE0001, 1, 2},
        {"é has no place in Shift_JIS", "日本\ncaf\xC3\xA9", encoding_named("SHIFT_JIS"),
         "\xC3\xA9", 0xE9, 2, 4},
        {"nor a tag character in Shift_JIS", "日\xF3\xA0\x81\xBF", encoding_named("SHIFT_JIS"),
         "\xF3\xA0\x81\xBF", 0xE007F, 1, 2},
        {"Thai has no place in EUC-KR", "한 \xE0\xB8\x81", encoding_named("EUC-KR"), "\xE0\xB8\x81",
         0xE01, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!testing::runs_here(c.encoding, c.label)) continue;
        const auto encoded = encode_text(c.text, *c.encoding);
        ASSERT_FALSE(encoded.ok());
        const auto& refused = encoded.failure();
        EXPECT_EQ(refused.character, c.character);
        EXPECT_EQ(refused.code_point, c.code_point);
        EXPECT_EQ(refused.line, c.line);
        EXPECT_EQ(refused.column, c.column);
    }
}

}  // namespace
}  // namespace tessavin
