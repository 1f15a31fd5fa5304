// Path text, system error text and file URLs.
#include "tessavin/text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "tessavin/file_system.hpp"

namespace tessavin {
namespace {

// This is U+FFFD written as its three UTF-8 bytes.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(LossyText, ReplacesEachMaximalInvalidPartWithOneReplacementCharacter) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;
    };
    const std::string r = kReplacement;
    // A truncated sequence counts as one part as long as its bytes could still begin a valid
    // character: E2 82 gives one replacement. When the second byte is already impossible after the
    // first, each byte is replaced alone: E0 cannot be followed by 80, ED by A0 or F4 by 90, hence
    // three, three and four replacements. The NUL case passes an explicit length, since a plain
    // literal would stop at the NUL.
    const Case cases[] = {
        {"valid text unchanged", "/home/zo\xC3\xAB/\xF0\x9F\x93\x9D.txt",
         "/home/zo\xC3\xAB/\xF0\x9F\x93\x9D.txt"},
        {"empty", "", ""},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"lone Latin-1 byte", "/tmp/caf\xE9.txt", "/tmp/caf" + r + ".txt"},
        {"continuation byte alone", "a\x80z", "a" + r + "z"},
        {"two stray continuation bytes", "\x80\x80", r + r},
        {"truncated three-byte sequence is one part", "\xE2\x82z", r + "z"},
        {"truncated at the end", "ab\xF0\x9F\x98", "ab" + r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three-byte form", "\xE0\x80\x80", r + r + r},
        {"encoded surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"bytes never valid", "\xFE\xFF", r + r},
        {"valid after invalid", "\xFF\xC3\xA9", r + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(lossy_text(c.bytes), c.expected);
        EXPECT_TRUE(is_utf8(lossy_text(c.bytes)));
    }
}

TEST(LineBreaks, CountsEachSeparatorOnceWhereverItFallsInTheText) {
    // The count goes by blocks of 64 bytes: separators are put on each side of a block's edge.
    const auto at = [](std::size_t offset, std::string_view separator) {
        return std::string(offset, 'a') + std::string(separator) + "z";
    };
    struct Case {
        const char* label;
        std::string text;
        std::size_t expected;
    };
    // A CR joins only the LF right after it, so CR CR LF LF is a lone CR, a pair and a lone LF:
    // three breaks. The accented text checks that bytes above 7F are not taken for separators.
    const Case cases[] = {
        {"empty", "", 0},
        {"no separator", std::string(200, 'a'), 0},
        {"LF, CR LF, CR", "a\nb\r\nc\rd", 3},
        {"CR at the very end", "a\r", 1},
        {"CR LF at the very end", std::string(64, 'a') + "\r\n", 1},
        {"CR CR LF LF", "\r\r\n\n", 3},
        {"CR LF across the first block's edge", at(63, "\r\n"), 1},
        {"CR LF across a later block's edge", at(127, "\r\n"), 1},
        {"CR as the last byte of a block", at(63, "\r"), 1},
        {"LF as the first byte of a block", at(64, "\n"), 1},
        {"CR as the block's last byte and the text's", std::string(64, 'a') + "\r", 1},
        {"accented text", "\xC3\xA9t\xC3\xA9\r\n\xC3\xA0 \xC3\xA9t\xC3\xA9\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(line_breaks(c.text), c.expected);
    }
    // Many full blocks, with each kind of separator at every offset from a block's edge.
    std::string lines;
    for (int line = 0; line < 10'000; ++line) {
        // The order of the cycle matters: CR LF, then LF, then CR. A lone CR is followed by the CR
        // of the next pair, so it stays separate. If a lone LF came after it, the two would merge
        // and the total would fall below the number of turns.
        lines += line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r";
    }
    EXPECT_EQ(line_breaks(lines), 10'000u);
}

// In a thread whose file calls have not failed: on Windows, a failed call's own message takes the
// place of the C runtime's for the same number, for the rest of its thread.
void expect_the_systems_messages() {
    EXPECT_EQ(os_error_text(ENOENT),
              "fichier ou dossier introuvable — No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(ENOSPC),
              "plus de place sur le disque — No space left on device (os error 28)");
#ifdef _WIN32
    EXPECT_EQ(os_error_text(99999), "Unknown error (os error 99999)");
    // The system's own message, as FormatMessage words it, and the Win32 error number.
    EXPECT_TRUE(windows_error_text(2).ends_with(" (os error 2)")) << windows_error_text(2);
    EXPECT_TRUE(windows_error_text(2).starts_with("fichier introuvable — "));
    EXPECT_TRUE(windows_error_text(5).starts_with("accès refusé — "));
    EXPECT_GT(windows_error_text(2).size(), std::string(" (os error 2)").size());
#else
    EXPECT_EQ(os_error_text(99999), "Unknown error 99999 (os error 99999)");
#endif
}

// In a thread of its own: on Windows no failed call's Win32 error stands in for the errno.
void expect_french_sentences() {
    // Every errno a file call commonly fails with has its sentence, whatever the locale.
    for (const int error_number :
         {EPERM, ENOENT, EIO, EAGAIN, ENOMEM, EACCES, EEXIST, ENOTDIR, EISDIR, EINVAL, EMFILE,
          EFBIG, ENOSPC, EROFS, ENAMETOOLONG, ENOTEMPTY, ELOOP}) {
        SCOPED_TRACE(error_number);
        const auto french = french_errno_text(error_number);
        ASSERT_TRUE(french.has_value());
        EXPECT_TRUE(os_error_text(error_number).starts_with(std::string(*french) + " — "));
        EXPECT_TRUE(os_error_text(error_number)
                        .ends_with(" (os error " + std::to_string(error_number) + ")"));
    }
    EXPECT_EQ(french_errno_text(99999), std::nullopt);
}

TEST(OsErrorText, PutsTheFrenchSentenceOfEachCommonErrorFirst) {
    std::thread([] { expect_french_sentences(); }).join();
}

TEST(OsErrorText, IsTheSystemsMessageAndTheCode) {
    // A new thread starts without any earlier failed call of its own, whatever other tests did in
    // this one. It is joined at once, so its checks finish inside this test.
    std::thread([] { expect_the_systems_messages(); }).join();
}

TEST(FileUrlToPath, NamesTheLocalFileOfAFileUrl) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // An absent path means the URL is refused. Scheme and host are compared without regard to
    // case, and only an empty host or localhost counts as local; a user name or port rules the URL
    // out. Escapes are decoded to raw bytes after the query and fragment are cut off. An escaped
    // slash is refused because decoding it would turn one name into two path segments, and an
    // escaped NUL because it would end the path early in system calls.
    const Case cases[] = {
        {"file:///home/user/notes.txt", "/home/user/notes.txt"},
        {"file://localhost/home/user/notes.txt", "/home/user/notes.txt"},
        {"FILE://LOCALHOST/tmp/x", "/tmp/x"},
        {"file:/tmp/no-authority.txt", "/tmp/no-authority.txt"},
        {"file:///tmp/a%20b%25c.txt", "/tmp/a b%c.txt"},
        {"file:///tmp/caf%C3%A9.txt", "/tmp/caf\xC3\xA9.txt"},
        {"file:///tmp/caf%E9.txt", "/tmp/caf\xE9.txt"},  // bytes need not be UTF-8
        {"file:///tmp/dir/", "/tmp/dir/"},
        {"file:///", "/"},
        {"file:///tmp/x.txt?query#fragment", "/tmp/x.txt"},
        {"file://server/share/x.txt", std::nullopt},
        {"file://user@localhost/x", std::nullopt},
        {"file://localhost:80/x", std::nullopt},
        {"file:relative/x", std::nullopt},
        {"file:///tmp/a%2Fb", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"https://example.com/x.txt", std::nullopt},
        {"/tmp/plain/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(file_url_to_path(c.url), c.path);
    }
}

}  // namespace
}  // namespace tessavin
