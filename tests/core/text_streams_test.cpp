// Files handed to the page in parts: where parts end, that they rebuild the file
// exactly, and the stream commands' answers.
#include "tessavin/text_streams.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"
#include "tessavin/text.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::Succeeds;

// The stream opened, or nothing when it was refused.
std::optional<std::pair<std::string, TextStreams::Part>> kept_stream(TextStreams::Opened outcome) {
    // A refusal becomes an empty optional and its reason is dropped, so tests that care why an
    // open was refused call open or fill themselves and look at failure().
    if (!outcome.ok()) return std::nullopt;
    return std::move(outcome).value();
}

// Pins down where a part may stop. The limit is counted from start, while the expected end is an
// offset into the whole text, so an end can be compared with text positions directly.
TEST(PartEndTest, EndsAfterALineBreakOrAtAWholeCharacter) {
    // The byte lengths matter here: two for this character and three for the next, so the cases
    // below can place a window edge in the middle of either.
    const std::string e_acute = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        const char* label;
        std::string text;
        std::size_t start;
        std::size_t limit;
        std::size_t end;
    };
    // A break counts only when it leaves the part reasonably full. In "ab\ncd\nefgh" with limit 8
    // the last break is at 5, so the part ends at 6; in "a\nbcdefghij" the only break would give a
    // part of 2 bytes, under half of 8, so the line is cut at 8. With start 2 the window covers
    // bytes 2 to 9 and the break at 7 gives 8. A CR at byte 7 followed by an LF at byte 8 is held
    // back, giving 7.
    const Case cases[] = {
        {"rest fits", "abc\ndef", 0, 7, 7},
        {"last break in the window", "ab\ncd\nefgh", 0, 8, 6},
        {"break in the first half is too early: cut the line", "a\nbcdefghij", 0, 8, 8},
        {"from an offset", "xxab\ncd\nefgh", 2, 8, 8},
        {"CR LF kept together", "abcdefg\r\nxy", 0, 8, 7},
        {"lone CR may end a part", "abcdefg\rxyz", 0, 8, 8},
        {"never inside a two-byte character", "abcdefg" + e_acute + "z", 0, 8, 7},
        {"never inside a three-byte character", "abcdef" + euro + "z", 0, 8, 6},
        {"character just fits", "abcdef" + e_acute + "z", 0, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(part_end(c.text, c.start, c.limit), c.end);
    }
}

// A text of `lines` lines, each with accents and the given separator.
std::string sample_text(int lines, const std::string& separator, int line_length) {
    // Each line takes 16 fixed bytes, the digits of its number, line_length and the separator. As
    // the numbers grow longer the line length changes, so part edges do not keep falling at the
    // same place in a line.
    std::string text;
    for (int number = 0; number < lines; ++number) {
        text += "ligne " + std::to_string(number) + " caf\xC3\xA9 \xE2\x80\x9C" +
                std::string(static_cast<std::size_t>(line_length), 'x') + separator;
    }
    return text;
}

TEST(TextStreamsTest, PartsRebuildTheTextExactly) {
    struct Case {
        const char* label;
        std::string text;
    };
    // The single long line has its accents at the start and then nine million plain bytes,
    // 9,000,017 in all, so its parts can end only by size. The mixed text has lone CR breaks first
    // and LF breaks after, and no CR LF pair, since the second half starts with a letter.
    const Case cases[] = {
        {"empty", ""},
        {"short: one part", "court\r\n"},
        {"many CRLF lines", sample_text(200000, "\r\n", 40)},
        {"one line of accents, no break at all", sample_text(1, "", 9'000'000)},
        {"mixed breaks", sample_text(100000, "\r", 30) + sample_text(100000, "\n", 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TextStreams streams;
        auto opened = kept_stream(streams.open("document", c.text));
        ASSERT_TRUE(opened.has_value());
        // The id stays the same for the whole stream, while part is replaced on each round by what
        // next returns.
        auto [id, part] = *std::move(opened);
        std::string rebuilt;
        std::size_t parts = 0;
        // The loop body runs at least once, so the empty text must still give one part, with
        // loaded and size at 0 and done set. A stream that never reported done would end at the
        // assertion on next rather than loop for ever.
        for (;;) {
            ++parts;
            EXPECT_TRUE(is_utf8(part.text)) << "part " << parts;
            EXPECT_LE(part.text.size(),
                      parts == 1 ? TextStreams::kFirstPartSize : TextStreams::kPartSize);
            // This has to come before the append, because it compares the last byte already
            // rebuilt with the first byte of the new part.
            EXPECT_FALSE(!rebuilt.empty() && rebuilt.back() == '\r' && part.text.starts_with('\n'))
                << "a CR LF pair split before part " << parts;
            rebuilt += part.text;
            // The loaded count is a running total in bytes that includes the part just received,
            // not the size of that part.
            EXPECT_EQ(part.loaded, rebuilt.size());
            EXPECT_EQ(part.size, c.text.size());
            if (part.done) break;
            auto next = streams.next("document", id);
            ASSERT_TRUE(next.has_value()) << "stream closed before its end";
            part = *std::move(next);
        }
        EXPECT_EQ(rebuilt, c.text);
        // Nothing has to close a stream that was read to its end: the part marked done also ends
        // it. This holds for one-part texts too, whose id never answers a next.
        EXPECT_FALSE(streams.next("document", id).has_value()) << "a finished stream is closed";
    }
}

// A stream is its document's alone: another document can neither read, close nor crowd it
// out, and a document past its limit is told so instead of losing an older stream.
TEST(TextStreamsTest, BelongToTheDocumentThatOpenedThem) {
    TextStreams streams;
    // Twice the first part's size, so open cannot deliver it whole and the stream has to stay
    // open, taking one of the document's places.
    const std::string big(TextStreams::kFirstPartSize * 2, 'a');
    std::vector<std::string> ids;
    for (std::size_t count = 0; count < TextStreams::kMaxOpenPerDocument; ++count) {
        auto opened = kept_stream(streams.open("editor", big));
        ASSERT_TRUE(opened.has_value()) << "stream " << count;
        ids.push_back(opened->first);
    }
    EXPECT_FALSE(kept_stream(streams.open("editor", big)).has_value()) << "one more than the limit";
    EXPECT_TRUE(kept_stream(streams.open("editor", "small")).has_value())
        << "a one-part file keeps nothing";
    // A set drops duplicates, so equal sizes mean that no two streams share an id.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    for (const auto& id : ids) EXPECT_GE(id.size(), 32U) << "128 random bits";

    // The other document's own limit is untouched by the editor's streams.
    const auto foreign = kept_stream(streams.open("foreign", big));
    ASSERT_TRUE(foreign.has_value());
    EXPECT_FALSE(streams.next("foreign", ids[0]).has_value());
    // Closing with another document's id must do nothing. The proof comes further down, where
    // ids[1] still answers the editor.
    streams.close("foreign", ids[1]);
    EXPECT_FALSE(streams.next("editor", foreign->first).has_value());
    // Forgetting a document ends its streams without naming their ids, and must leave those of the
    // editor alone.
    streams.forget("foreign");
    EXPECT_FALSE(streams.next("foreign", foreign->first).has_value()) << "its document is gone";
    EXPECT_FALSE(streams.next("editor", "").has_value()) << "never handed out";

    // Every editor stream survived the other document, until closed or forgotten.
    streams.close("editor", ids[0]);
    EXPECT_FALSE(streams.next("editor", ids[0]).has_value());
    // Starts at 1 because ids[0] has just been closed. The ids at 0 and 1 are the ones the other
    // document tried to read and to close.
    for (std::size_t index = 1; index < ids.size(); ++index) {
        EXPECT_TRUE(streams.next("editor", ids[index]).has_value()) << "stream " << index;
    }
    EXPECT_TRUE(kept_stream(streams.open("editor", big)).has_value()) << "room again after a close";
    streams.forget("editor");
    EXPECT_FALSE(streams.next("editor", ids[2]).has_value());

    // The name was forgotten above, yet it can open streams again: forgetting ends what was open
    // and does not bar the document.
    const auto kept = kept_stream(streams.open("foreign", big));
    ASSERT_TRUE(kept.has_value());
    streams.forget_all();
    EXPECT_FALSE(streams.next("foreign", kept->first).has_value()) << "the web process ended";
}

// Many documents (frames) each under their own limit must not hold the window's memory:
// past the window's total an open is refused, and room comes back as streams end.
TEST(TextStreamsTest, TheWindowsStreamsHoldABoundedTotal) {
    const std::string big(TextStreams::kFirstPartSize * 2, 'a');
    // The total is exactly three files, so the third open also shows that reaching the limit is
    // allowed and only passing it is refused. What counts is more than the text still to be sent:
    // if only the unsent half did, three files would hold 1.5 and a fourth would fit at 2.5 out of
    // 3.
    TextStreams streams(3 * big.size());
    std::vector<std::string> ids;
    for (const char* document : {"one", "two", "three"}) {
        auto kept = kept_stream(streams.open(document, big));
        ASSERT_TRUE(kept.has_value()) << document;
        ids.push_back(kept->first);
    }
    const auto refused = streams.open("four", big);
    ASSERT_FALSE(refused.ok());
    // The document "four" has no stream of its own, so the refusal has to come from the window's
    // total and not from the limit per document.
    EXPECT_EQ(refused.failure(), TextStreams::Refusal::TooManyBytes);
    EXPECT_TRUE(kept_stream(streams.open("four", "small")).has_value())
        << "a one-part file keeps nothing";
    streams.close("two", ids[1]);
    EXPECT_TRUE(kept_stream(streams.open("four", big)).has_value()) << "room after a close";
}

// A file read off the main thread lands in the place its document took when the call came;
// a document gone meanwhile keeps nothing, and a document has only so many reads going.
TEST(TextStreamsTest, AFileReadForADocumentThatWentIsDropped) {
    TextStreams streams(TextStreams::kMaxFileSize);
    const std::string big(TextStreams::kFirstPartSize * 2, 'a');
    // The two steps of a read off the main thread: reserve gives the id at once, and fill later
    // brings the text under that same id. Until then the place exists but has no part to give.
    const auto place = streams.reserve("frame");
    ASSERT_TRUE(place.has_value());
    EXPECT_FALSE(streams.next("frame", *place).has_value()) << "nothing to read yet";
    streams.forget("frame");
    const auto late = streams.fill("frame", *place, big);
    ASSERT_FALSE(late.ok());
    // The reason is checked as well, since a plain refusal could also mean a lack of room.
    EXPECT_EQ(late.failure(), TextStreams::Refusal::DocumentGone);
    EXPECT_FALSE(streams.next("frame", *place).has_value());
    for (int round = 0; round < 4; ++round) {
        EXPECT_TRUE(kept_stream(streams.open("editor", big)).has_value())
            << "the dropped file holds no room";
        streams.forget("editor");
    }

    std::vector<std::string> places;
    for (std::size_t count = 0; count < TextStreams::kMaxOpenPerDocument; ++count) {
        // A reserved place counts towards the document's limit before any text arrives. If a
        // reservation were refused here, value() would throw and fail the test.
        places.push_back(streams.reserve("editor").value());
    }
    EXPECT_FALSE(streams.reserve("editor").has_value()) << "reads going at once are bounded";
    EXPECT_TRUE(streams.reserve("other").has_value());
    // A text that fits in one part is finished as soon as it is filled, so its place is given back
    // at once and the next reserve finds room.
    EXPECT_TRUE(kept_stream(streams.fill("editor", places[0], "small")).has_value());
    EXPECT_TRUE(streams.reserve("editor").has_value()) << "a read ended";
    streams.forget_all();
    // This place was reserved and never filled, so it is forget_all that makes the late text
    // unwelcome.
    EXPECT_FALSE(kept_stream(streams.fill("editor", places[1], "small")).has_value());
}

TEST(TextStreamCommandsTest, NameALaunchFileToCreateWithoutAStream) {
    testing::ScratchFolder folder;
    const struct {
        const char* label;
        std::string path;
    } cases[] = {
        {"a new file", folder.path("nouveau.txt")},
        {"in a folder that is not there either", folder.path("absent/nouveau.txt")},
#ifndef _WIN32  // Windows names are Unicode
        {"a name that is not UTF-8", folder.path("caf\xE9.txt")},
#endif
    };
    for (const auto& [label, path] : cases) {
        SCOPED_TRACE(label);
        AppState state(std::nullopt, path);
        // The path is expected in the form path_for_page gives it, because a name holding a bare
        // E9 byte is not valid UTF-8 and cannot stand in JSON text as it is. The answer has no
        // stream key: there is nothing to read, only a name to show.
        EXPECT_TRUE(Succeeds(open_launch_stream(state, "editor"),
                             Json{{"path", path_for_page(path)}, {"missing", true}}));
        EXPECT_TRUE(Succeeds(open_launch_stream(state, "editor"), nullptr)) << "once";
        EXPECT_FALSE(testing::exists_without_following(path)) << "nothing made on disk";
    }
}

TEST(TextStreamCommandsTest, AnswerWithThePartAndItsProgress) {
    testing::ScratchFolder folder;
    // Each line takes 47 bytes plus its digits, 1,028,890 bytes in all. The test relies on this
    // being more than the first part and little enough for one further part to finish it; changing
    // the part sizes may call for another line count.
    const std::string text = sample_text(20000, "\n", 30);
    testing::write_bytes(folder.path("big.log"), text);
    testing::write_bytes(folder.path("latin.txt"), "caf\xE9");
    AppState state(folder.path("big.log"));

    const auto launch = open_launch_stream(state, "editor");
    ASSERT_TRUE(launch.ok()) << launch.error();
    // A reference into launch, which therefore has to live as long as first is used, down to the
    // encoding check.
    const Json& first = launch.value();
    EXPECT_EQ(first["path"], folder.path("big.log"));
    EXPECT_EQ(first["size"], text.size());
    EXPECT_FALSE(first["done"].get<bool>());
    std::string rebuilt = first["text"].get<std::string>();
    EXPECT_EQ(first["loaded"], rebuilt.size());
    const auto stream = first["stream"].get<std::string>();

    // A stream owned by another page gets the same words as one that has ended, so the answer does
    // not reveal that it exists. The read just after shows that this failed attempt neither closed
    // nor advanced it.
    EXPECT_TRUE(FailsWith(read_text_stream(state, "another page", stream),
                          "Lecture impossible : flux " + stream + " inconnu ou déjà terminé"));
    const auto rest = read_text_stream(state, "editor", stream);
    ASSERT_TRUE(rest.ok()) << rest.error();
    EXPECT_TRUE(rest.value()["done"].get<bool>());
    EXPECT_EQ(rest.value()["loaded"], text.size());
    rebuilt += rest.value()["text"].get<std::string>();
    EXPECT_EQ(rebuilt, text);

    EXPECT_TRUE(FailsWith(read_text_stream(state, "editor", stream),
                          "Lecture impossible : flux " + stream + " inconnu ou déjà terminé"));
    EXPECT_TRUE(Succeeds(open_launch_stream(state, "editor"), nullptr))
        << "the launch file is given once";
    const auto latin = open_text_stream(state, "editor", folder.path("latin.txt"));
    ASSERT_TRUE(latin.ok()) << latin.error();
    EXPECT_EQ(latin.value()["text"], "caf\xC3\xA9") << "read in its own encoding";
    EXPECT_EQ(latin.value()["encoding"], "WINDOWS-1252");
    // The name is 4 bytes on disk, but its text is 5 bytes once E9 has become the pair C3 A9, so
    // size cannot be taken from the converted text.
    EXPECT_EQ(latin.value()["size"], 4) << "bytes of the file";
    EXPECT_TRUE(latin.value()["done"].get<bool>());
    EXPECT_EQ(first["encoding"], "UTF-8");
    EXPECT_TRUE(FailsWith(
        open_text_stream(state, "editor", folder.path("missing")),
        "Lecture impossible de " + folder.path("missing") + " : " + testing::os_text(ENOENT, 2)));

    // All the places are free at this point: the launch stream was read to its end, the small file
    // fitted in one part and the missing file opened nothing.
    for (std::size_t count = 0; count < TextStreams::kMaxOpenPerDocument; ++count) {
        ASSERT_TRUE(open_text_stream(state, "editor", folder.path("big.log")).ok());
    }
    // The 8 is written out in the expected message, so a change to kMaxOpenPerDocument has to be
    // made here too.
    EXPECT_TRUE(FailsWith(open_text_stream(state, "editor", folder.path("big.log")),
                          "Lecture impossible de " + folder.path("big.log") +
                              " : trop de fichiers en cours d’ouverture (8 au plus)"));
}

// The page marks a file it may not write as read-only from the stream's answer. A mode that
// lets nobody write counts for root too; another user's file counts for whoever is not root.
TEST(TextStreamCommandsTest, SayWhetherTheUserMayWriteTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    struct Case {
        const char* label;
        mode_t mode;
        // Whether the child process gives up root before it opens the file.
        bool unprivileged;
        bool writable;
    };
    const Case cases[] = {
        {"a file the user may write", 0644, false, true},
        {"a file whose mode lets nobody write it", 0444, false, false},
        {"a file only its owner may write, opened by another user", 0644, true, false},
        {"a file anyone may write, opened by another user", 0666, true, true},
    };
    for (const auto& [label, mode, unprivileged, writable] : cases) {
        SCOPED_TRACE(label);
        testing::ScratchFolder folder;
        const auto path = folder.path("notes.txt");
        testing::write_bytes(path, "texte");
        // The mode is set after the file is written, since a 0444 file could refuse the write, and
        // by chmod because the process's umask does not alter it.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // Privileges are dropped in a child so that the tests that follow keep theirs. The plus
        // sign turns the empty lambda into a plain function pointer, which gives both branches of
        // the choice the same type.
        const auto answer = testing::in_child_process(
            unprivileged ? &testing::drop_root : +[] {},
            [&] {
                AppState state(std::nullopt);
                const auto opened = open_text_stream(state, "editor", path);
                // The result leaves the child as text: "true" or "false" from the JSON value, or
                // the error message, which then shows up in the failed comparison.
                return opened.ok() ? opened.value()["writable"].dump() : opened.error();
            });
        EXPECT_EQ(answer, writable ? "true" : "false");
    }
#endif
}

TEST(FileSizeLimitTest, RefusesAFileOverTheLimitAndReadsOneAtIt) {
    testing::ScratchFolder folder;
    const auto path = folder.path("limite.txt");
    testing::write_bytes(path, "0123456789");
    // The limit is inclusive: the same ten bytes pass with a limit of 10 and fail with 9.
    const auto at_limit = read_file_bytes(path, 10);
    ASSERT_TRUE(at_limit.ok());
    EXPECT_EQ(at_limit.value(), "0123456789");
    const auto over = read_file_bytes(path, 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.failure().os_error, EFBIG);
    // Both figures read 0 Mo because 10 and 9 bytes each round down to nothing in millions.
    EXPECT_EQ(over.failure().reason, "fichier trop volumineux (0 Mo ; 0 Mo au plus) (os error 27)");
}

TEST(FileSizeLimitTest, SizesAreWrittenInDecimalUnits) {
    // The values sit on either side of each rounding step. Half a million rounds up to 1 Mo, and
    // 999,500,000 would round to 1000 Mo, so that is where the unit changes to Go with one decimal
    // after a French comma: 1,073,741,824 gives 1,1 Go.
    const std::pair<std::uintmax_t, const char*> cases[] = {
        {0, "0 Mo"},
        {499'999, "0 Mo"},
        {500'000, "1 Mo"},
        {524'288'000, "524 Mo"},
        {999'499'999, "999 Mo"},
        {999'500'000, "1,0 Go"},
        {1'073'741'824, "1,1 Go"},
        {12'345'678'901, "12,3 Go"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(size_text(bytes), text) << bytes;
    }
}

TEST(FileSizeLimitTest, TheEditorRefusesATooBigFileWithoutReadingIt) {
#ifdef _WIN32
    GTEST_SKIP() << "a sparse file of this size is not cheap there";
#else
    testing::ScratchFolder folder;
    const auto path = folder.path("gros.log");
    // One byte over is the smallest size that must be refused. The file is created and closed
    // first because resize_file needs an existing one.
    const auto size = TextStreams::kMaxFileSize + 1;
    { std::ofstream create(path); }
    std::filesystem::resize_file(path, size);  // sparse: no block is written, none read
    AppState state(path);
    const std::string refusal = "Lecture impossible de " + path + " : fichier trop volumineux (" +
                                size_text(size) + " ; " + size_text(TextStreams::kMaxFileSize) +
                                " au plus) (os error 27)";
    EXPECT_TRUE(FailsWith(open_text_stream(state, "editor", path), refusal));
    EXPECT_TRUE(FailsWith(read_text_file(path), refusal)) << "the whole-text read too";
    // The launch file is named for the read-only view of huge files instead.
    const auto launched = open_launch_stream(state, "editor");
    ASSERT_TRUE(launched.ok()) << launched.failure().reason;
    EXPECT_EQ(launched.value(), Json({{"path", path}, {"huge", true}}));
#endif
}

TEST(FileSizeLimitTest, MoreTextLeavesRoomForFewerLines) {
    const auto most = TextStreams::most_lines(0);
    // With no text to hold, the whole budget goes to lines. Any text then takes its share first,
    // which is why a million bytes already lowers the count.
    EXPECT_EQ(most, TextStreams::kPageMemoryBudget / TextStreams::kPageBytesPerLine);
    EXPECT_LT(TextStreams::most_lines(1'000'000), most);
    EXPECT_GT(TextStreams::most_lines(TextStreams::kMaxFileSize), 6'250'000u)
        << "the log the limit was measured on opens";
    // No line is left at half the budget, so each byte of text is charged at about two bytes of
    // memory or more.
    EXPECT_EQ(TextStreams::most_lines(TextStreams::kPageMemoryBudget / 2), 0u);
    // Past the point where the text alone uses the budget the answer has to stay at zero; an
    // unsigned subtraction would otherwise wrap round to a huge count and let the file through.
    EXPECT_EQ(TextStreams::most_lines(TextStreams::kPageMemoryBudget), 0u);
}

TEST(FileSizeLimitTest, TheEditorRefusesAFileOfTooManyLinesBeforeAnyPart) {
    testing::ScratchFolder folder;
    const auto most = TextStreams::most_lines(0);
    const auto repeated = [](std::string_view unit, std::size_t count) {
        std::string text;
        text.reserve(unit.size() * count);
        for (std::size_t index = 0; index < count; ++index) text += unit;
        return text;
    };
    struct Case {
        const char* label;
        std::string text;
        bool refused;
    };
    // Line feeds alone: k of them make k + 1 lines in k bytes.
    const Case cases[] = {
        {"well within", repeated("\n", most / 2), false},
        {"over", repeated("\n", most), true},
        {"CR LF counts once", repeated("\r\n", most * 6 / 10), false},
        {"a lone CR counts", repeated("\r", most), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = folder.path("lignes.log");
        testing::write_bytes(path, c.text);
        // A new state for each case, so a stream left open by an accepted file does not count
        // against the next one.
        AppState state(std::nullopt);
        const auto opened = open_text_stream(state, "editor", path);
        EXPECT_EQ(!opened.ok(), c.refused) << (opened.ok() ? "" : opened.error());
        // The message is read only when there is one: a file wrongly accepted has already failed
        // the check above and has no error to look at.
        if (c.refused && !opened.ok()) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // a prefix. The line counts in the middle are left unchecked, as they follow from the
            // budget constants.
            EXPECT_EQ(
                opened.error().rfind("Lecture impossible de " + path + " : fichier trop long (", 0),
                0u)
                << opened.error();
            EXPECT_TRUE(opened.error().ends_with(" au plus pour sa taille)")) << opened.error();
        }
    }
}

}  // namespace
}  // namespace tessavin
