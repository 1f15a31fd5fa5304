// Files in their own encoding through the commands: opened in parts as UTF-8 text, saved
// back byte for byte, converted, and refused with a clear message when they are not text.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/encodings.hpp"
#include "tessavin/text.hpp"
#include "tessavin/text_encoding.hpp"
#include "tessavin/text_streams.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using namespace std::string_literals;
using testing::FailsWith;
using testing::Succeeds;

// The whole text of a stream, its first answer given: every part read and checked.
std::string read_to_the_end(AppState& state, const Json& first) {
    // The first answer already carries text. A file that fits in it has "done" set, and the
    // function returns before asking for a stream to continue.
    std::string text = first["text"].get<std::string>();
    if (first["done"].get<bool>()) return text;
    const auto stream = first["stream"].get<std::string>();
    for (;;) {
        const auto part = read_text_stream(state, "editor", stream);
        EXPECT_TRUE(part.ok()) << part.error();
        // A failed read ends the loop with the text gathered so far; going on would call value()
        // on an error.
        if (!part.ok()) return text;
        text += part.value()["text"].get<std::string>();
        if (part.value()["done"].get<bool>()) return text;
    }
}

// `text` in `encoding`; empty where this system does not convert it.
std::string encoded(const std::string& text, const char* encoding) {
    // The value is taken unchecked, so the text given must fit the encoding. An empty result means
    // the encoding is missing here, and callers have to skip the case rather than test an empty
    // file.
    const auto found = encoding_named(encoding);
    return found ? encode_text(text, *found).value() : std::string();
}

const std::string kRussian =
    "Съешь же ещё этих мягких французских булок, да выпей чаю.\r\nШирокая электрификация южных "
    "губерний даст мощный толчок подъёму сельского хозяйства.\r\n";
const std::string kJapanese =
    "日本語のテキストです。これはテストです、よろしくお願いします。\r\n"
    "いろはにほへと　ちりぬるを　わかよたれそ　つねならむ。\r\n";

// Every test gets its own scratch folder and its own state. The state starts with no launch file;
// the test of refusals builds a second one that has a path.
class EncodedFiles : public ::testing::Test {
  protected:
    // Opens `path` as the page does (in `forced` when given): the first answer, or the error.
    Outcome open(const std::string& path, std::optional<Encoding> forced = std::nullopt) {
        // The stream is opened under the name "editor", and read_to_the_end passes the same name
        // when it asks for the later parts.
        return open_text_stream(state, "editor", path, forced);
    }

    testing::ScratchFolder folder;
    AppState state{std::nullopt};
};

TEST_F(EncodedFiles, OpenedAndSavedUnchangedGiveBackTheSameBytes) {
    // Latin-1 byte values equal their code points, so widening each byte to two or four bytes
    // gives correct UTF-16 or UTF-32. The last argument of widen is true for big endian.
    const std::string line = "caf\xE9 cr\xE8me";  // Latin-1
    const std::string text = "caf\xC3\xA9 cr\xC3\xA8me";
    // Whatever form the mark has on disk, the text carries it as these three bytes, and saving
    // turns it back into the mark of the target encoding. Text without it is saved without a mark.
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* label;
        std::string bytes;
        // Empty lets the bytes decide the encoding; a value imposes one, as in the cases labelled
        // "chosen".
        std::optional<Encoding> forced;
        std::string encoding;
        std::string text;
    };
    // The s suffix keeps the NUL bytes that a plain literal would end at. In the case beyond the
    // BMP, U+1F600 is the surrogate pair D83D DE00, stored as 3D D8 00 DE; its literal is cut
    // after \xFE because the hex escape would otherwise take in the letter a. In Windows-1258, EA
    // is ê and F2 the dot below: reading joins them into the single character ệ, and saving has to
    // take them apart again to give the same bytes.
    const Case cases[] = {
        {"UTF-8, LF", text + "\n", std::nullopt, "UTF-8", text + "\n"},
        {"UTF-8 with its mark, CRLF", mark + text + "\r\n", std::nullopt, "UTF-8",
         mark + text + "\r\n"},
        {"UTF-16 LE with its mark, CRLF", "\xFF\xFE"s + testing::widen(line + "\r\n", 2, false),
         std::nullopt, "UTF-16LE", mark + text + "\r\n"},
        {"UTF-16 BE with its mark, LF", "\xFE\xFF"s + testing::widen(line + "\n", 2, true),
         std::nullopt, "UTF-16BE", mark + text + "\n"},
        {"UTF-16 LE without a mark, chosen", testing::widen(line + "\n", 2, false),
         Encoding::Utf16Le, "UTF-16LE", text + "\n"},
        {"UTF-16 LE, a character beyond the BMP",
         "\xFF\xFE"
         "a\0\x3D\xD8\x00\xDE\r\0\n\0"s,
         std::nullopt, "UTF-16LE", mark + "a\xF0\x9F\x98\x80\r\n"},
        {"UTF-32 LE with its mark", "\xFF\xFE\0\0"s + testing::widen(line + "\n", 4, false),
         std::nullopt, "UTF-32LE", mark + text + "\n"},
        {"UTF-32 BE with its mark, CRLF", "\0\0\xFE\xFF"s + testing::widen(line + "\r\n", 4, true),
         std::nullopt, "UTF-32BE", mark + text + "\r\n"},
        {"Windows-1252 from an older Windows program, CRLF", line + "\r\n", std::nullopt,
         "WINDOWS-1252", text + "\r\n"},
        {"Windows-1252, œ, euro and quotes, LF", "\x9Cuvre \x80 \x93ok\x94\n", std::nullopt,
         "WINDOWS-1252", "\xC5\x93uvre \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D\n"},
        {"ISO-8859-1 with a C1 control, chosen", line + " \x85\r\n", Encoding::Iso8859_1,
         "ISO-8859-1", text + " \xC2\x85\r\n"},
        {"ISO-8859-15, œ and euro, chosen", "\xBDuvre \xA4\n", Encoding::Iso8859_15, "ISO-8859-15",
         "\xC5\x93uvre \xE2\x82\xAC\n"},
        {"Russian in Windows-1251", encoded(kRussian, "WINDOWS-1251"), std::nullopt, "WINDOWS-1251",
         kRussian},
        {"Japanese in Shift_JIS, CRLF", encoded(kJapanese, "SHIFT_JIS"), std::nullopt, "SHIFT_JIS",
         kJapanese},
        {"Japanese in EUC-JP, a character of three bytes, chosen", "\x8F\xB0\xA1\xC6\xFC\n",
         encoding_named("EUC-JP"), "EUC-JP", "\xE4\xB8\x82\xE6\x97\xA5\n"},
        {"Chinese in GB18030, a character of four bytes, chosen", "\xD6\xD0\x81\x30\x81\x30\n",
         encoding_named("GB18030"), "GB18030", "\xE4\xB8\xAD\xC2\x80\n"},
        {"Vietnamese in Windows-1258, a letter and its accent, chosen", "Vi\xEA\xF2t\n",
         encoding_named("WINDOWS-1258"), "WINDOWS-1258", "Vi\xE1\xBB\x87t\n"},
        {"empty", "", std::nullopt, "UTF-8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Must come before the encoding is dereferenced for the save. Where the system lacks the
        // encoding, encoded() has also left the case with empty bytes.
        if (!testing::runs_here(encoding_named(c.encoding), c.label)) continue;
        const auto path = folder.path("fichier.txt");
        testing::write_bytes(path, c.bytes);
        const auto opened = open(path, c.forced);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(opened.value()["encoding"], c.encoding);
        // The size counts bytes of the file, not of the text: the Windows-1252 line with CRLF is
        // 12 bytes on disk and 14 as UTF-8.
        EXPECT_EQ(opened.value()["size"], c.bytes.size());
        const auto read = read_to_the_end(state, opened.value());
        EXPECT_EQ(read, c.text);

        // The text goes back over the file it came from, unedited, so any difference in the bytes
        // comes from the conversion.
        const auto saved = save_text_file(path, read, *encoding_named(c.encoding));
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(testing::read_bytes(path), c.bytes);
        // The stamp returned by the save must be the one the file has afterwards, not the one it
        // had before being written.
        EXPECT_TRUE(Succeeds(file_stamp(path), saved.value()["stamp"]));
        EXPECT_EQ(testing::names_in(folder.root()), std::vector<std::string>{"fichier.txt"})
            << "no backup left behind";
    }
}

TEST_F(EncodedFiles, SaveInAnotherEncodingAndReadBackTheSameText) {
    const std::string text = "\xC5\x93uvre \xC3\xA0 5 \xE2\x82\xAC\r\n";  // œuvre à 5 €
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* label;
        std::string content;
        Encoding encoding;
        std::string bytes;
    };
    // The same text gives different bytes: œ is 9C in Windows-1252 and BD in ISO-8859-15, the euro
    // 80 and A4. In UTF-16 BE they are 01 53 and 20 AC, written by hand because widen takes a
    // single byte for each character and neither fits in one.
    const Case cases[] = {
        {"Windows-1252", text, Encoding::Windows1252, "\x9Cuvre \xE0 5 \x80\r\n"},
        {"ISO-8859-15", text, Encoding::Iso8859_15, "\xBDuvre \xE0 5 \xA4\r\n"},
        {"UTF-16 BE with a mark", mark + text, Encoding::Utf16Be,
         "\xFE\xFF\x01\x53"s + testing::widen("uvre \xE0 5 ", 2, true) + "\x20\xAC"s +
             testing::widen("\r\n", 2, true)},
        {"UTF-8 with a mark", mark + text, Encoding::Utf8, mark + text},
        {"UTF-8 without", text, Encoding::Utf8, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The label becomes the file name, so it must not hold a slash or another character that a
        // file name cannot have.
        const auto path = folder.path(std::string(c.label) + ".txt");
        // The file exists beforehand, so the save has to replace its content, with nothing of the
        // old text left.
        testing::write_bytes(path, "ancien texte\n");
        const auto saved = save_text_file(path, c.content, c.encoding);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(testing::read_bytes(path), c.bytes);

        // The encoding is imposed because the bytes alone need not lead back to the one used for
        // saving.
        const auto opened = open(path, c.encoding);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(read_to_the_end(state, opened.value()), c.content);
    }
}

TEST_F(EncodedFiles, ACharacterTheEncodingCannotHoldWritesNothing) {
    const auto existing = folder.path("ancien.txt");
    const std::string old_bytes = "caf\xE9\r\n";
    testing::write_bytes(existing, old_bytes);
    // Equal bytes alone would not show that the file was left alone, since it could have been
    // replaced by a copy; the same inode rules that out.
    const auto inode = testing::inode_of(existing);
    const auto missing = folder.path("nouveau.txt");
    const Json expected = {
        {"unencodable",
         {{"character", "\xE2\x98\x83"}, {"codePoint", 0x2603}, {"line", 2}, {"column", 7}}}};
    // Once over an existing file and once to a new name: the first must stay as it was, the second
    // must not appear.
    for (const auto* path : {&existing, &missing}) {
        SCOPED_TRACE(*path);
        EXPECT_TRUE(Succeeds(
            save_text_file(*path, "caf\xC3\xA9\r\nneige \xE2\x98\x83\r\n", Encoding::Windows1252),
            expected));
    }
    EXPECT_EQ(testing::read_bytes(existing), old_bytes);
    EXPECT_EQ(testing::inode_of(existing), inode);
    EXPECT_EQ(testing::names_in(folder.root()), std::vector<std::string>{"ancien.txt"})
        << "no new file, no backup";
}

TEST_F(EncodedFiles, SaveFailuresKeepTheWriteMessages) {
    // The path is the folder itself, so the system's own refusal follows the prefix.
    EXPECT_TRUE(FailsWith(save_text_file(folder.root(), "x", Encoding::Utf16Le),
                          "Écriture impossible : " + testing::os_text(EISDIR, 0)));
    // E9 opens a sequence of three bytes in UTF-8 and nothing follows it, so the content is
    // refused even though the target is UTF-8 and needs no conversion.
    EXPECT_TRUE(FailsWith(save_text_file(folder.path("a.txt"), "caf\xE9", Encoding::Utf8),
                          "Écriture impossible : stream did not contain valid UTF-8"));
    // The parent folder does not exist, and saving does not create it.
    EXPECT_TRUE(FailsWith(save_text_file(folder.path("absent/a.txt"), "x", Encoding::Windows1252),
                          "Écriture impossible : " + testing::os_text(ENOENT, 2)));
}

TEST_F(EncodedFiles, RefusesWhatIsNotTextWithTheReadMessage) {
    const auto image = folder.path("image.png");
    // The PNG signature is eight bytes long without a NUL, and the chunk length after it starts
    // with one: the first NUL is at position 8, counted from 0.
    testing::write_bytes(image, "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0"s);
    const auto latin = folder.path("latin.txt");
    // "ligne" and its line feed take positions 0 to 5 and "caf" 6 to 8, so E9 is at position 9.
    // Positions count from 0 over the whole file, lines from 1.
    testing::write_bytes(latin, "ligne\ncaf\xE9\n");
    EXPECT_TRUE(FailsWith(open(image), "Lecture impossible de " + image +
                                           " : le fichier ne semble pas être du texte (type " +
                                           testing::kPngType + ") : octet nul à la position 8"));
    EXPECT_TRUE(FailsWith(open(latin, Encoding::Utf8),
                          "Lecture impossible de " + latin +
                              " : octet 0xE9 invalide en UTF-8 à la position 9 (ligne 2)"));

    // A file given at launch goes through another entry point, which must refuse it with the same
    // message as a file opened from the page.
    AppState launched(image);
    EXPECT_TRUE(FailsWith(open_launch_stream(launched, "editor"),
                          "Lecture impossible de " + image +
                              " : le fichier ne semble pas être du texte (type " +
                              testing::kPngType + ") : octet nul à la position 8"));
    EXPECT_TRUE(FailsWith(read_text_file(latin), "Lecture impossible de " + latin +
                                                     " : stream did not contain valid UTF-8"))
        << "read_text_file keeps to UTF-8";
}

TEST_F(EncodedFiles, AChosenEncodingReadsTheSameBytesAnotherWay) {
    const auto path = folder.path("prix.txt");
    testing::write_bytes(path, "5 \xA4\n");
    struct Case {
        std::optional<Encoding> forced;
        std::string encoding;
        std::string text;
    };
    // A4 is the euro in ISO-8859-15 and the currency sign ¤ in Windows-1252; with no choice made,
    // the first is found. As UTF-16 LE the four bytes 35 20 A4 0A pair up into U+2035 and U+0AA4,
    // so even the line feed becomes part of a character.
    const Case cases[] = {
        {std::nullopt, "ISO-8859-15", "5 \xE2\x82\xAC\n"},
        {Encoding::Windows1252, "WINDOWS-1252", "5 \xC2\xA4\n"},
        {Encoding::Iso8859_15, "ISO-8859-15", "5 \xE2\x82\xAC\n"},
        {Encoding::Utf16Le, "UTF-16LE", "\xE2\x80\xB5\xE0\xAA\xA4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const auto opened = open(path, c.forced);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(opened.value()["encoding"], c.encoding);
        // Four bytes fit in the first answer, so its text is the whole file and no further part is
        // read.
        EXPECT_EQ(opened.value()["text"], c.text);
    }
}

// A text of lines with accents, curly quotes, the euro and, where the encoding holds them,
// characters beyond the BMP, long enough for several parts.
std::string long_text(std::size_t lines, bool beyond_bmp, const std::string& separator) {
    std::string text;
    for (std::size_t number = 0; number < lines; ++number) {
        // The literal is cut before the 5, which the hex escape \x9C would otherwise take in. The
        // run of 0 to 49 x makes line lengths vary, so part ends do not keep falling at the same
        // place in a line. The emoji must be left out for Windows-1252, which has no byte for it.
        text += "ligne " + std::to_string(number) +
                " caf\xC3\xA9 \xE2\x80\x9C"
                "5 \xE2\x82\xAC" +
                (beyond_bmp ? "\xF0\x9F\x98\x80" : "") + std::string(number % 50, 'x') + separator;
    }
    return text;
}

// Lines of Japanese or Chinese, of characters of two bytes.
std::string cjk_text(std::size_t lines, const std::string& separator,
                     const std::string& words = "日本語のテキスト、中文") {
    std::string text;
    // The 0 to 6 single-byte x move the characters of two bytes between even and odd offsets, so a
    // part's end can fall inside one as well as between two.
    for (std::size_t number = 0; number < lines; ++number) {
        text +=
            "行 " + std::to_string(number) + " " + words + std::string(number % 7, 'x') + separator;
    }
    return text;
}

// Vietnamese words whose letters Windows-1258 writes as a letter and an accent after it.
std::string vietnamese_text(std::size_t words) {
    std::string text;
    // In Windows-1258 the two words take 6 and 7 bytes with their space, the accent being a byte
    // of its own, so the place where a part ends shifts through the letters and accents.
    for (std::size_t number = 0; number < words; ++number) {
        text += number % 3 == 0 ? "Vi\xE1\xBB\x87t " : "ti\xE1\xBA\xBFng ";
    }
    return text;
}

// Parts of a file in another encoding: each is whole UTF-8 text, none splits a character or
// a CR LF pair, and together they are the file's text, however the parts fall.
TEST_F(EncodedFiles, BigFilesComeInPartsThatNeverSplitACharacter) {
    const std::string mark = "\xEF\xBB\xBF";
    // One line without a break, an emoji right across the first part's end.
    const std::string before_emoji(TextStreams::kFirstPartSize / 2 - 2, 'x');
    struct Case {
        const char* label;
        std::string text;
        std::optional<Encoding> encoding;  // nothing where this system lacks it
    };
    // For the emoji case, the mark takes 2 bytes in UTF-16 and the x fill kFirstPartSize - 4 more.
    // The emoji's four bytes therefore start 2 bytes before the limit, and the limit falls between
    // its two surrogates. The cases without line breaks leave no line end to cut at, so the cut
    // has to be found from the characters alone.
    const Case cases[] = {
        {"UTF-16 LE, CRLF lines", mark + long_text(120000, true, "\r\n"), Encoding::Utf16Le},
        {"UTF-16 BE, one long line", mark + long_text(60000, true, ""), Encoding::Utf16Be},
        {"UTF-16 LE, an emoji across the first part's end",
         mark + before_emoji + "\xF0\x9F\x98\x80" + std::string(2200000, 'y'), Encoding::Utf16Le},
        {"UTF-32 LE, LF lines", mark + long_text(60000, true, "\n"), Encoding::Utf32Le},
        {"Windows-1252, CRLF lines", long_text(120000, false, "\r\n"), Encoding::Windows1252},
        {"Windows-1252, one long line", long_text(120000, false, ""), Encoding::Windows1252},
        {"UTF-8, CRLF lines", long_text(100000, true, "\r\n"), Encoding::Utf8},
        {"Shift_JIS, CRLF lines", cjk_text(160000, "\r\n"), encoding_named("SHIFT_JIS")},
        {"Shift_JIS, one long line", cjk_text(160000, ""), encoding_named("SHIFT_JIS")},
        {"EUC-JP, one long line", cjk_text(160000, ""), encoding_named("EUC-JP")},
        {"GB18030, one long line, characters of four bytes", long_text(100000, true, ""),
         encoding_named("GB18030")},
        {"Big5, one long line", cjk_text(160000, "", "繁體中文的測試，"), encoding_named("BIG5")},
        {"Windows-1258, letters with their accents apart, one long line", vietnamese_text(700000),
         encoding_named("WINDOWS-1258")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!testing::runs_here(c.encoding, c.label)) continue;
        // From here on the name hides the helper function encoded() within the loop.
        const auto encoded = encode_text(c.text, *c.encoding);
        ASSERT_TRUE(encoded.ok());
        const auto& bytes = encoded.value();
        // With the limits checked below, a file of this size needs at least three parts: a first
        // one, one from the middle and a last one.
        ASSERT_GT(bytes.size(), TextStreams::kFirstPartSize + TextStreams::kPartSize);
        const auto path = folder.path("grand.txt");
        testing::write_bytes(path, bytes);

        const auto opened = open(path, *c.encoding);
        ASSERT_TRUE(opened.ok()) << opened.error();
        Json part = opened.value();
        // Copied out, because part is overwritten by each later answer while the stream's name is
        // needed for every read.
        const auto stream = part["stream"].get<std::string>();
        std::string rebuilt;
        std::size_t loaded = 0;
        for (std::size_t count = 1;; ++count) {
            // A reference into part, so it has to be used up before part takes the next answer.
            const auto& text = part["text"].get_ref<const std::string&>();
            EXPECT_TRUE(is_utf8(text)) << "part " << count;
            // A part may end in CR only if the next one does not start with LF. Before the first
            // part there is nothing to compare with.
            EXPECT_FALSE(!rebuilt.empty() && rebuilt.back() == '\r' && text.starts_with('\n'))
                << "a CR LF pair split before part " << count;
            const auto now_loaded = part["loaded"].get<std::size_t>();
            // The limits apply to bytes taken from the file, not to the text handed over, which
            // can be longer: a euro is one byte in Windows-1252 and three in UTF-8.
            EXPECT_LE(now_loaded - loaded,
                      count == 1 ? TextStreams::kFirstPartSize : TextStreams::kPartSize);
            // Holding back an unfinished character or a CR must still leave some progress, or the
            // reading would not come to an end.
            EXPECT_GT(now_loaded, loaded) << "part " << count;
            EXPECT_EQ(part["size"], bytes.size());
            loaded = now_loaded;
            rebuilt += text;
            if (part["done"].get<bool>()) break;
            // Asked for only after "done" was found false; the assertion stops the test before
            // value() is called on an error.
            auto next = read_text_stream(state, "editor", stream);
            ASSERT_TRUE(next.ok()) << next.error();
            part = std::move(next).value();
        }
        EXPECT_EQ(loaded, bytes.size());
        // Compared with == inside EXPECT_TRUE so that a failure does not print both texts, which
        // run to megabytes.
        EXPECT_TRUE(rebuilt == c.text) << "the parts make up the text";
    }
}

// A stateful encoding is read, but not written: its escape sequences would not come back as
// the file had them.
TEST_F(EncodedFiles, AStatefulEncodingIsReadButNeverSaved) {
    const auto stateful = encoding_named("ISO-2022-JP");
    if (!stateful) GTEST_SKIP() << "ISO-2022-JP has no code page on this system";
    const auto path = folder.path("iso-2022.txt");
    // ESC $ B switches to characters of two bytes, and the six bytes F|K\8l are the three
    // characters 日本語. ESC ( B switches back to ASCII for the rest of the line.
    const std::string bytes = "\x1B$BF|K\\8l\x1B(B text\n";
    testing::write_bytes(path, bytes);
    // No encoding is imposed: the detection has to name it from the bytes.
    const auto opened = open(path);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value()["encoding"], "ISO-2022-JP");
    EXPECT_EQ(opened.value()["text"], "日本語 text\n");
    // Refused even for the very text that was read. The message names the encoding and points to
    // UTF-8 instead.
    EXPECT_TRUE(FailsWith(save_text_file(path, "日本語 text\n", *stateful),
                          "Écriture impossible : un fichier en ISO-2022-JP s’ouvre en lecture "
                          "seule : ses séquences d’échappement ne seraient pas réécrites à "
                          "l’identique ; enregistrez-le avec un autre encodage (UTF-8)"));
    // The refusal comes before anything is written, so the file keeps its bytes.
    EXPECT_EQ(testing::read_bytes(path), bytes);
}

}  // namespace
}  // namespace tessavin
