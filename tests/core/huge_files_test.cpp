// Files too big for the editor, read from disk: their line index, the lines fetched by range,
// the search, a file that grows, and the commands over them.
#include "tessavin/huge_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::ScratchFolder;
using testing::write_bytes;

// Small blocks, so that a few lines already cross several of them.
constexpr std::size_t kSmallBlock = 16;

// ByCaller leaves the indexing to the index() call below, so the whole index is ready when this
// returns and the tests need not wait. Without a forced encoding, open judges it from the bytes.
std::unique_ptr<HugeFile> opened(const std::string& path, std::size_t block = kSmallBlock,
                                 std::optional<Encoding> forced = std::nullopt) {
    auto file = HugeFile::open(path, forced, HugeFile::Indexing::ByCaller, block);
    if (!file.ok()) {
        // ASSERT cannot be used in a function that returns a pointer, so a failure gives null and
        // each caller checks the pointer before using it.
        ADD_FAILURE() << file.failure().reason;
        return nullptr;
    }
    EXPECT_TRUE(file.value()->index().ok());
    return std::move(file).value();
}

// A file of `bytes` in `folder`, opened and indexed.
std::unique_ptr<HugeFile> file_of(const ScratchFolder& folder, std::string_view bytes,
                                  std::size_t block = kSmallBlock) {
    write_bytes(folder.path("f.log"), bytes);
    return opened(folder.path("f.log"), block);
}

// Asking for more lines than there are is allowed and gives fewer. The cut flag of each line is
// dropped here, so tests about cutting call lines() themselves.
std::vector<std::string> texts(const HugeFile& file, std::uint64_t first, std::size_t count) {
    const auto lines = file.lines(first, count);
    EXPECT_TRUE(lines.ok());
    std::vector<std::string> found;
    for (const auto& line : lines.value()) found.push_back(line.text);
    return found;
}

// The text of a line carries its own number, counted from 0, so a wrong offset shows at once in a
// comparison.
std::string numbered_lines(int count) {
    std::string text;
    for (int line = 0; line < count; ++line) text += "ligne " + std::to_string(line) + "\n";
    return text;
}

TEST(HugeFileTest, IndexesEveryLineOfSmallFixtures) {
    // 53 bytes: wherever it starts, at least two blocks of 16 contain no line break at all.
    const std::string long_line(3 * kSmallBlock + 5, 'x');
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A final break ends the last line and does not open an empty one: "un\ndeux\n" has two lines,
    // and "\n\n" has two empty ones. An empty file has none.
    const Case cases[] = {
        {"empty", "", {}},
        {"no final break", "un\ndeux\ntrois", {"un", "deux", "trois"}},
        {"final break", "un\ndeux\n", {"un", "deux"}},
        {"CR LF", "un\r\ndeux\r\n\r\n", {"un", "deux", ""}},
        {"empty lines", "\n\n", {"", ""}},
        {"a line longer than a block", "a\n" + long_line + "\nb", {"a", long_line, "b"}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "début\nfin\n",
         {"début", "fin"}},
    };
    ScratchFolder folder;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const auto path = folder.path("f.log");
        write_bytes(path, test.bytes);
        const auto file = opened(path);
        ASSERT_TRUE(file);
        const auto progress = file->progress();
        EXPECT_EQ(progress.lines, test.lines.size());
        // Counts the bytes of the file, not of the text: with the byte order mark it is 14,
        // although the mark does not appear in the first line.
        EXPECT_EQ(progress.indexed, test.bytes.size());
        EXPECT_TRUE(progress.done);
        EXPECT_EQ(texts(*file, 0, 100), test.lines);
    }
}

TEST(HugeFileTest, ShowsBytesThatAreNotUtf8PastWhatTheEncodingWasJudgedOn) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    // Pushes the invalid byte past the part the encoding is judged on. If it were nearer the
    // start, it could change the encoding chosen.
    const std::string head(HugeFile::kSniffSize + 10, '\n');
    write_bytes(path, head + "mal \xFF ici\n");
    const auto file = opened(path, HugeFile::kBlockSize);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->encoding(), Encoding::Utf8);
    // The head is nothing but line breaks, so its size is also the number of the line after it.
    // The invalid byte becomes U+FFFD and the rest of the line stays readable.
    EXPECT_EQ(texts(*file, head.size(), 1), (std::vector<std::string>{"mal \uFFFD ici"}));
}

TEST(HugeFileTest, FetchesAnyRangeAcrossTheIndexMarks) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    // Three full marks of 1024 lines and 7 more: 3079 lines, numbered 0 to 3078.
    const int count = 3 * static_cast<int>(HugeFile::kLinesPerMark) + 7;
    write_bytes(path, numbered_lines(count));
    const auto file = opened(path, 4096);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->progress().lines, static_cast<std::uint64_t>(count));
    const std::uint64_t mark = HugeFile::kLinesPerMark;
    struct Case {
        std::uint64_t first;
        std::size_t count;
        std::vector<std::string> lines;
    };
    // The second range begins on the last line before a mark and ends on the first line after it.
    // The fourth asks for ten lines where two remain. The last starts just past the end, which
    // gives an empty list and not a failure.
    const Case cases[] = {
        {0, 2, {"ligne 0", "ligne 1"}},
        {mark - 1, 2, {"ligne 1023", "ligne 1024"}},
        {2 * mark + 5, 1, {"ligne 2053"}},
        {static_cast<std::uint64_t>(count) - 2, 10, {"ligne 3077", "ligne 3078"}},
        {static_cast<std::uint64_t>(count), 3, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        EXPECT_EQ(texts(*file, test.first, test.count), test.lines);
    }
}

TEST(HugeFileTest, CutsALineLongerThanTheShownBound) {
    ScratchFolder folder;
    const auto file =
        file_of(folder, std::string(HugeFile::kMaxLineBytes + 10, 'y') + "\nfin\n", 4096);
    ASSERT_TRUE(file);
    const auto lines = file->lines(0, 2);
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines.value().size(), 2u);
    // Only the shown text is shortened: the next line must still be found after the real line
    // break, not after the bound.
    EXPECT_TRUE(lines.value()[0].cut);
    EXPECT_EQ(lines.value()[0].text.size(), HugeFile::kMaxLineBytes);
    EXPECT_EQ(lines.value()[1].text, "fin");
    EXPECT_FALSE(lines.value()[1].cut);

    // Cut before a character of two bytes, not inside it.
    std::string accents = "a";
    // The single "a" shifts each accented letter to an odd offset, so that the bound falls between
    // its two bytes. With a bound of 4, "aéé" would have its second é at bytes 3 and 4, and only
    // "aé", 3 bytes, could be kept.
    for (std::size_t at = 0; at < HugeFile::kMaxLineBytes; at += 2) accents += "\xC3\xA9";
    // Writes over the same f.log, so the file opened above must not be queried after this.
    const auto accented = file_of(folder, accents + "\n", 4096);
    ASSERT_TRUE(accented);
    const auto shown = accented->lines(0, 1);
    ASSERT_TRUE(shown.ok());
    EXPECT_TRUE(shown.value()[0].cut);
    // One byte less than the bound: the character that does not fit is left out whole.
    EXPECT_EQ(shown.value()[0].text, accents.substr(0, HugeFile::kMaxLineBytes - 1));
}

TEST(HugeFileTest, CopiesLinesWholeUpToTheCapNeverCuttingACharacter) {
    const std::string long_line(HugeFile::kMaxLineBytes + 10, 'y');
    // Here last is included in the range, unlike lines(), which takes a first line and a count.
    // The cap is in bytes; the columns are in UTF-16 units.
    struct Case {
        const char* label;
        std::string bytes;
        std::uint64_t first;
        std::uint64_t last;
        std::size_t cap;
        std::string text;
        std::uint64_t lines;
        bool whole;
        // column applies to the first line and end_column, which is excluded, to the last. The
        // defaults take both lines whole.
        std::size_t column = 0;
        std::optional<std::size_t> end_column{};
    };
    // A break counts towards the cap: with 10 bytes, "abcdef", its break and "ghi" fit, so the
    // second line is counted though only begun. With 3 bytes, "abc" fits and its break does not,
    // so one line is counted. In the UTF-16 case é takes one unit and the next character two,
    // hence columns 1 to 3.
    const Case cases[] = {
        {"a range across blocks and marks", numbered_lines(3000), 1023, 1025, 1024,
         "ligne 1023\nligne 1024\nligne 1025", 3, true},
        {"a line longer than the view shows", "a\n" + long_line + "\nb\n", 1, 2, 1 << 20,
         long_line + "\nb", 2, true},
        {"CR LF and the mark taken off", "\xEF\xBB\xBFun\r\ndeux\r\n", 0, 1, 64, "un\ndeux", 2,
         true},
        {"past the end: as far as the file goes", "un\ndeux", 1, 99, 64, "deux", 1, true},
        {"cut in the middle of a line", "abcdef\nghijkl\n", 0, 1, 10, "abcdef\nghi", 2, false},
        {"cut right after a line", "abc\ndef\n", 0, 1, 3, "abc", 1, false},
        {"cut before a character of two bytes", "ab\xC3\xA9\n", 0, 0, 3, "ab", 1, false},
        {"a long line cut", long_line + "\n", 0, 0, 100, std::string(100, 'y'), 1, false},
        {"nothing past the last line", "un\n", 5, 9, 64, "", 0, true},
        {"from a column of the first line to one of the last", "un deux\ntrois quatre\n", 0, 1, 64,
         "deux\ntrois", 2, true, 3, 5},
        {"columns within one line", "abcdef\n", 0, 0, 64, "cd", 1, true, 2, 4},
        {"columns in UTF-16 units", "\xC3\xA9\xF0\x9D\x84\x9Ex\n", 0, 0, 64, "\xF0\x9D\x84\x9E", 1,
         true, 1, 3},
        {"a long line from a column", "a\n" + long_line + "\n", 0, 1, 1 << 20,
         "\n" + long_line.substr(0, 10), 2, true, 1, 10},
    };
    ScratchFolder folder;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const auto file = file_of(folder, test.bytes);
        ASSERT_TRUE(file);
        // The columns come before the cap here, but after it in Case.
        const auto copied =
            file->copy_lines(test.first, test.last, test.column, test.end_column, test.cap);
        ASSERT_TRUE(copied.ok()) << copied.failure().reason;
        EXPECT_EQ(copied.value().text, test.text);
        EXPECT_EQ(copied.value().lines, test.lines);
        // False only when the cap stopped the copy. A range that runs past the end of the file is
        // still whole, even when it holds no line.
        EXPECT_EQ(copied.value().whole, test.whole);
    }
}

TEST(HugeFileTest, DecodesLinesInTheFilesEncoding) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    // Single bytes of Windows-1252: E9 is é, E8 is è and 80 is the euro sign. They are not valid
    // UTF-8, so the encoding is forced.
    write_bytes(path, "caf\xE9 cr\xE8me\n\x80 5\n");
    const auto file = opened(path, kSmallBlock, Encoding::Windows1252);
    ASSERT_TRUE(file);
    EXPECT_EQ(texts(*file, 0, 2), (std::vector<std::string>{"café crème", "€ 5"}));
    // The query is looked for in the file's bytes: written in its encoding first.
    const auto found = file->find({"crème", false, true}, 0, 0, false);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found.value());
    // "café " is five characters before the match. Counted on a UTF-8 copy of the line it would be
    // six bytes.
    EXPECT_EQ(found.value()->column, 5u);
}

TEST(HugeFileTest, FindsAndCountsMatchesWhereverBlocksEnd) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    // The first aiguille straddles the first block's end (byte 16); the emoji and the
    // accented letters make bytes and UTF-16 columns differ.
    write_bytes(path,
                "début 12 aiguille\n"
                "rien\n"
                "é€\U0001F600 Aiguille aiguille\n"
                "fin aiguille");
    const auto file = opened(path);
    ASSERT_TRUE(file);
    struct Case {
        const char* label;
        HugeQuery query;
        std::uint64_t count;
    };
    // The four matches include the capitalised one, which is the only one left when case matters.
    // In the expression, ^ matches at the start of any line, here the fourth, and \d+ takes "12"
    // as a single match.
    const Case counts[] = {
        {"plain, any case", {"aiguille", false, false}, 4},
        {"plain, matching case", {"Aiguille", false, true}, 1},
        {"regular expression", {"^fin|\\d+", true, false}, 2},
        {"a dot is plain text", {"a.guille", false, false}, 0},
        {"a dot in an expression", {"a.guille", true, false}, 4},
        {"nowhere", {"absent", false, false}, 0},
    };
    for (const auto& test : counts) {
        SCOPED_TRACE(test.label);
        const auto counted = file->count(test.query);
        ASSERT_TRUE(counted.ok()) << counted.failure().reason;
        EXPECT_EQ(counted.value(), test.count);
    }

    const HugeQuery needle{"aiguille", false, false};
    // line and column say where the search starts, not where the match is expected.
    struct Step {
        const char* label;
        std::uint64_t line;
        std::size_t column;
        bool backward;
        std::optional<HugeMatch> found;
    };
    // On the first line the match begins at byte 10 but column 9, as é takes two bytes. On the
    // third, é and € count one unit each and the emoji two, so after a space the match is at
    // column 5. Going forward, the next match is sought from one column further. Going backward, a
    // match that starts at the given column is not returned, so its own column can be passed
    // again. A column past the end of the line, such as 100, is accepted.
    const Step steps[] = {
        {"the first, across a block end", 0, 0, false, HugeMatch{0, 9, 8}},
        {"the next one from just after it", 0, 10, false, HugeMatch{2, 5, 8}},
        {"columns count UTF-16 units", 2, 6, false, HugeMatch{2, 14, 8}},
        {"the last line has no break", 2, 15, false, HugeMatch{3, 4, 8}},
        {"none after the last", 3, 5, false, std::nullopt},
        {"backward from the end", 3, 100, true, HugeMatch{3, 4, 8}},
        {"backward within a line", 2, 14, true, HugeMatch{2, 5, 8}},
        {"backward across lines", 2, 5, true, HugeMatch{0, 9, 8}},
        {"none before the first", 0, 9, true, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        const auto found = file->find(needle, step.line, step.column, step.backward);
        ASSERT_TRUE(found.ok()) << found.failure().reason;
        // An assertion, because the lines below read the match and need one to be there.
        ASSERT_EQ(found.value().has_value(), step.found.has_value());
        if (!step.found) continue;
        EXPECT_EQ(found.value()->line, step.found->line);
        EXPECT_EQ(found.value()->column, step.found->column);
        EXPECT_EQ(found.value()->length, step.found->length);
    }
}

TEST(HugeFileTest, FindsBackwardOverManyIndexMarks) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    // The added first line moves the numbered ones down by one, and holds the only match for the
    // backward search. There are 5121 lines in all.
    std::string text = "aiguille au début\n" + numbered_lines(5 * HugeFile::kLinesPerMark);
    write_bytes(path, text);
    const auto file = opened(path, 4096);
    ASSERT_TRUE(file);
    const auto last = file->progress().lines - 1;
    const auto found = file->find({"aiguille", false, false}, last, 0, true);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found.value());
    EXPECT_EQ(found.value()->line, 0u);
    const auto forward = file->find({"ligne 4000", false, false}, 0, 0, false);
    ASSERT_TRUE(forward.ok() && forward.value());
    EXPECT_EQ(forward.value()->line, 4001u);
}

TEST(HugeFileTest, RefusesQueriesItCannotRun) {
    ScratchFolder folder;
    const auto file = file_of(folder, "texte\n");
    ASSERT_TRUE(file);
    // The pattern has seven characters, and position 8 is just past them, where the closing
    // parenthesis was still awaited. Only the start of the message is compared, so what follows
    // the colon is free to change.
    const auto bad = file->count({"(ouvert", true, false});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.failure().reason.rfind("expression régulière invalide à la position 8 : ", 0), 0u)
        << bad.failure().reason;
    // An empty query is a failure, not a count of zero.
    EXPECT_EQ(file->count({"", false, false}).failure().reason, "rien à chercher");
}

TEST(HugeFileTest, FollowsAFileThatGrowsAndStartsAgainWhenItShrinks) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    // The last line has no break yet, but it counts and can be read as it stands.
    write_bytes(path, "un\ndeu");
    const auto file = opened(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(texts(*file, 0, 10), (std::vector<std::string>{"un", "deu"}));
    {
        // The block closes the stream, so the added bytes are on disk before the next index().
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << "x\n" << numbered_lines(2000);
    }
    ASSERT_TRUE(file->index().ok());
    // Not 2003: the added "x" and its break complete the line "deu" already counted, then 2000
    // lines follow.
    EXPECT_EQ(file->progress().lines, 2002u);
    EXPECT_EQ(texts(*file, 1, 2), (std::vector<std::string>{"deux", "ligne 0"}));
    EXPECT_EQ(texts(*file, 2001, 5), (std::vector<std::string>{"ligne 1999"}));
    ASSERT_TRUE(file->count({"ligne 1999", false, true}).ok());
    EXPECT_EQ(file->count({"ligne 1999", false, true}).value(), 1u);

    // Nine bytes, far fewer than were indexed: the file can no longer be the old one with more at
    // its end, so its old line positions mean nothing.
    write_bytes(path, "rotation\n");
    ASSERT_TRUE(file->index().ok());
    EXPECT_EQ(file->progress().lines, 1u);
    // Ten lines are asked for, to show that none of the old ones remain.
    EXPECT_EQ(texts(*file, 0, 10), (std::vector<std::string>{"rotation"}));
}

TEST(HugeFileTest, RefusesWhatItCannotShowAsLines) {
    ScratchFolder folder;
    struct Case {
        const char* label;
        std::string bytes;
        std::string reason_start;
    };
    // The lengths are given because the bytes contain zeros, at which a plain string literal would
    // be cut.
    const Case cases[] = {
        {"binary", std::string("ELF\0\0\0\x01", 7), "le fichier ne semble pas être du texte"},
        {"UTF-16", std::string("\xFF\xFEu\0n\0\n\0", 8),
         "la vue des grands fichiers ne lit pas l’UTF-16"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const auto path = folder.path("f.bin");
        write_bytes(path, test.bytes);
        // The refusal comes from open itself, before any indexing.
        const auto file = HugeFile::open(path, std::nullopt, HugeFile::Indexing::ByCaller);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.failure().reason.rfind(test.reason_start, 0), 0u) << file.failure().reason;
    }
    const auto folder_itself = HugeFile::open(folder.root(), std::nullopt);
    ASSERT_FALSE(folder_itself.ok());
    // Refused for what it is, without a judgement on its content.
    EXPECT_EQ(folder_itself.failure().reason, "ce n’est pas un fichier ordinaire");
}

TEST(HugeFileCommandsTest, ServeOnlyTheDocumentThatOpenedTheView) {
    ScratchFolder folder;
    const auto path = folder.path("f.log");
    write_bytes(path, "un\ndeux\ntrois\n");
    AppState state(std::nullopt);
    // The view belongs to the document named here, and the later calls have to give both names.
    const auto opened_view = open_huge_file(state, "doc", path);
    ASSERT_TRUE(opened_view.ok()) << opened_view.failure().reason;
    const auto view = opened_view.value()["view"].get<std::string>();
    EXPECT_EQ(opened_view.value()["encoding"], "UTF-8");

    // Indexed in the background: the lines are there once it is done.
    Json lines;
    // At most 500 waits of 10 ms, about five seconds, so that an index that never finishes fails
    // the checks below and does not hang the test.
    for (int tries = 0; tries < 500; ++tries) {
        lines = huge_file_lines(state, "doc", view, 1, 5).value();
        if (lines["done"] == true && lines["texts"].size() == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(lines["texts"], Json({"deux", "trois"}));
    // The number of lines in the file, not the number returned.
    EXPECT_EQ(lines["lines"], 3);

    const auto found = find_in_huge_file(state, "doc", view, {"trois", false, false}, 0, 0, false);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), Json({{"line", 2}, {"column", 0}, {"length", 5}}));
    // The identifier is right but the document is not. The message is that of an unknown or closed
    // view, so it does not tell that the view exists for another document.
    const auto other = huge_file_lines(state, "other", view, 0, 1);
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.failure().reason, "Vue " + view + " inconnue ou déjà fermée");
    const auto copied = copy_huge_file_lines(state, "doc", view, 0, 2);
    ASSERT_TRUE(copied.ok());
    // The last line, 2, is included, and its final break is not copied.
    EXPECT_EQ(copied.value().text, "un\ndeux\ntrois");
    EXPECT_FALSE(copy_huge_file_lines(state, "other", view, 0, 2).ok());

    // Forgetting the document closes its views: the identifier that worked until now is refused
    // even to its own document.
    state.huge_files().forget("doc");
    EXPECT_FALSE(huge_file_lines(state, "doc", view, 0, 1).ok());
}

}  // namespace
}  // namespace tessavin
