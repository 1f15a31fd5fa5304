// A call's long texts handed from the web process to the shell in one sealed memory file:
// what the extension writes, and which files and spans the shell takes or refuses.
#include "shared_text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "bridge_protocol.hpp"
#include "tessavin/owned_fd.hpp"
#include "web-extension/text_sharing.hpp"

namespace tessavin {
namespace {

using shell::RefusedText;
using shell::SharedTexts;
using Span = SharedTexts::Span;

// The outcome of mapping `fd` with `spans`: the texts, or the refusal's reason.
std::variant<SharedTexts, std::string> mapped(int fd, const std::vector<Span>& spans) {
    // The descriptor is given up here: the tests expect it closed whether the file is mapped or
    // refused, so a caller must not close it again.
    auto texts = SharedTexts::map(fd, spans);
    if (auto* refused = std::get_if<RefusedText>(&texts)) return std::move(refused->reason);
    return std::get<SharedTexts>(std::move(texts));
}

bool is_open(int fd) {
    // F_GETFD changes nothing and fails when the number names no open descriptor. Ask right after
    // the mapping, since a later open may reuse the number.
    return ::fcntl(fd, F_GETFD) >= 0;
}

// A memory file holding `bytes` with `seals` added.
int memory_file(const std::string& bytes, int seals) {
    // Without MFD_ALLOW_SEALING the file could take no seals afterwards, and F_ADD_SEALS would
    // fail.
    const int fd = ::memfd_create("test-text", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    // The bytes go in before the seals, because F_SEAL_WRITE refuses every later write.
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (seals != 0) {
        EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
    }
    return fd;
}

// A fully sealed memory file of `size` bytes that takes no memory: none of them is written.
int sparse_memory_file(std::uint64_t size) {
    const int fd = ::memfd_create("test-text", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    // Growing the file sets its length and leaves a hole that reads as zeros. It has to come
    // before the seals, as one against growth would refuse it.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, bridge::kSharedTextSeals), 0);
    return fd;
}

// The bytes of memory `fd`'s file holds.
std::uint64_t stored_bytes(int fd) {
    struct stat info {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    // st_blocks counts units of 512 bytes whatever the file system's block size, and holes are not
    // counted. The result is therefore what is really allocated, not the file's length.
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

TEST(SharedTexts, TextsFromTheScriptEngineArriveAsTheirExactUtf8) {
    g_autoptr(JSCContext) context = jsc_context_new();
    std::string long_line;
    // Each line is 8 UTF-16 units but 9 bytes, as é takes two in UTF-8: the whole text is 800000
    // units in the page and 900000 bytes in the file.
    for (int i = 0; i < 100000; ++i) long_line += "ligne é\n";
    // Units are UTF-16 code units, so in the last case the emoji counts as 2 and the sum is 10,
    // while its UTF-8 takes 15 bytes. The explicit 15 keeps the string from ending at its NUL.
    const struct {
        const char* script;
        std::string utf8;
        double units;  // the text's length in the page
    } cases[] = {
        {"'ligne é\\n'.repeat(100000)", long_line, 800000},
        {"''", "", 0},
        {"'é\\r\\n😀\\u0000\\u2028' + 'x'.repeat(3)", std::string("é\r\n😀\0\u2028xxx", 15), 10},
    };

    auto created = extension::SharedTextFile::create();
    ASSERT_TRUE(std::holds_alternative<extension::SharedTextFile>(created));
    auto& file = std::get<extension::SharedTextFile>(created);
    std::vector<Span> spans;
    for (const auto& test : cases) {
        g_autoptr(JSCValue) text = jsc_context_evaluate(context, test.script, -1);
        auto span = file.append(text, test.units);
        ASSERT_TRUE(std::holds_alternative<extension::TextSpan>(span))
            << std::get<std::string>(span);
        const auto& written = std::get<extension::TextSpan>(span);
        // The spans are kept in the order of the appends, so that text(index) below can be
        // compared with cases[index].
        spans.push_back({written.offset, written.length});
    }
    ASSERT_EQ(file.seal(), std::nullopt);
    g_autoptr(JSCValue) late = jsc_context_evaluate(context, "'trop tard'", -1);
    // 9 is the true length of 'trop tard', so only the sealing can be the reason for this refusal.
    EXPECT_TRUE(std::holds_alternative<std::string>(file.append(late, 9)));

    // The shell takes its own descriptor, as it does from the message's list.
    auto texts = mapped(::dup(file.fd()), spans);
    ASSERT_TRUE(std::holds_alternative<SharedTexts>(texts)) << std::get<std::string>(texts);
    for (std::size_t index = 0; index < spans.size(); ++index) {
        SCOPED_TRACE(cases[index].script);
        EXPECT_EQ(std::get<SharedTexts>(texts).text(index), cases[index].utf8);
    }
}

// The engine's conversion stops at a lone surrogate: such a text, or one that came out
// shorter than the page said, must never pass for the whole text.
TEST(SharedTexts, ATextThatIsNotWholeAndWellFormedIsNotWritten) {
    g_autoptr(JSCContext) context = jsc_context_new();
    // In the first two cases the length is right (70000 + 1 + 2 = 70003) and the lone surrogate is
    // the trouble. In the last two the text is well formed but the length is wrong, once too small
    // (five emoji are 10 units, not 5) and once too large.
    const struct {
        const char* script;
        double units;
    } cases[] = {
        {"'x'.repeat(70000) + '\\uD800' + 'yy'", 70003},
        {"'\\uDC00' + 'x'.repeat(10)", 11},
        {"'😀'.repeat(5)", 5},
        {"'abc'", 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.script);
        // Each case gets a file of its own, so one refused text cannot influence the next.
        auto created = extension::SharedTextFile::create();
        ASSERT_TRUE(std::holds_alternative<extension::SharedTextFile>(created));
        auto& file = std::get<extension::SharedTextFile>(created);
        g_autoptr(JSCValue) text = jsc_context_evaluate(context, test.script, -1);
        const auto span = file.append(text, test.units);
        ASSERT_TRUE(std::holds_alternative<std::string>(span));
        EXPECT_EQ(std::get<std::string>(span), "the text is not well-formed Unicode");
    }
}

TEST(SharedTexts, OnlyAFullySealedMemoryFileIsMappedAndTheDescriptorIsAlwaysClosed) {
    // Each of these leaves out a single seal, so a refusal can be traced to the one that is
    // missing.
    constexpr int kAllButWrite = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW;
    constexpr int kAllButShrink = F_SEAL_SEAL | F_SEAL_GROW | F_SEAL_WRITE;
    constexpr auto kNotSealed = "the long texts are not in a sealed memory file";
    // A writable array, since mkstemp replaces the X's in place. The unlink removes only the name:
    // the descriptor stays usable and nothing is left in /tmp.
    char temporary_path[] = "/tmp/shared-text-XXXXXX";
    const int regular_file = ::mkstemp(temporary_path);
    ::unlink(temporary_path);
    int pipe_ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // Only the writing end is owned here. The reading end goes to the mapping with its case, and
    // owning it here too would close it twice.
    const OwnedFd pipe_writer(pipe_ends[1]);

    const struct {
        const char* label;
        int fd;
        const char* refusal;  // null: mapped
    } cases[] = {
        {"every seal", memory_file("texte", bridge::kSharedTextSeals), nullptr},
        {"no seal: the sender could cut it while it is read", memory_file("texte", 0), kNotSealed},
        {"writable: the sender could change it after the check", memory_file("texte", kAllButWrite),
         kNotSealed},
        {"may shrink", memory_file("texte", kAllButShrink), kNotSealed},
        {"a regular file", regular_file, kNotSealed},
        {"a pipe", pipe_ends[0], kNotSealed},
        {"not a descriptor", 9999, kNotSealed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // The span covers exactly the 5 bytes of "texte", so it gives no ground for refusal. The
        // regular file and the pipe are empty, yet the expected reason is still the seals: these
        // are judged before the spans.
        const auto texts = mapped(test.fd, {{0, 5}});
        if (test.refusal == nullptr) {
            EXPECT_TRUE(std::holds_alternative<SharedTexts>(texts));
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(texts));
            EXPECT_EQ(std::get<std::string>(texts), test.refusal);
        }
        EXPECT_FALSE(is_open(test.fd));
    }
}

TEST(SharedTexts, TheSpansMustCoverTheFileOneAfterAnotherFromItsStart) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr auto kOutside = "a long text lies outside its memory file";
    constexpr auto kOverlap = "the long texts overlap in their memory file";
    constexpr auto kUncovered = "the memory file holds bytes outside the long texts";
    // The length is explicit because the string holds a NUL: without it the text would end after
    // "a". Bytes 0 to 4 and " end" (5 to 8) make the two texts of the second case.
    const std::string bytes("a\0b\xff\xfe end", 9);  // the shell does not judge the bytes

    // Each span must start where the one before it ended: a later start is a gap, an earlier one
    // an overlap. "Out of order" is thus a gap, as its first span starts at 5 instead of 0. In the
    // wrapping cases 5 + kMax comes to 4 and kMax + 2 to 1, both within the 9 bytes, so comparing
    // a plain sum with the file's size would let them through.
    const struct {
        const char* label;
        std::string file;
        std::vector<Span> spans;
        std::vector<std::string> texts;  // when mapped
        const char* refusal;             // null: mapped
    } cases[] = {
        {"one text", bytes, {{0, 9}}, {bytes}, nullptr},
        {"two texts", bytes, {{0, 5}, {5, 4}}, {bytes.substr(0, 5), " end"}, nullptr},
        {"empty texts anywhere", bytes, {{0, 0}, {0, 9}, {9, 0}}, {"", bytes, ""}, nullptr},
        {"an empty file without texts", "", {}, {}, nullptr},
        {"an empty file with an empty text", "", {{0, 0}}, {""}, nullptr},

        {"a gap between texts", bytes, {{0, 2}, {3, 6}}, {}, kUncovered},
        {"not from the start", bytes, {{1, 8}}, {}, kUncovered},
        {"bytes after the last text", bytes, {{0, 8}}, {}, kUncovered},
        {"no text for a file with bytes", bytes, {}, {}, kUncovered},
        {"overlapping texts", bytes, {{0, 5}, {4, 5}}, {}, kOverlap},
        {"the same text twice", bytes, {{0, 9}, {0, 9}}, {}, kOverlap},
        {"out of order", bytes, {{5, 4}, {0, 5}}, {}, kUncovered},
        {"past the end", bytes, {{0, 10}}, {}, kOutside},
        {"an empty text past the end", bytes, {{0, 9}, {10, 0}}, {}, kOutside},
        {"a length that wraps around", bytes, {{0, 5}, {5, kMax}}, {}, kOutside},
        {"an offset that wraps around", bytes, {{kMax, 2}}, {}, kOutside},
        {"a text in an empty file", "", {{0, 1}}, {}, kOutside},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const int fd = memory_file(test.file, bridge::kSharedTextSeals);
        const auto texts = mapped(fd, test.spans);
        // The texts are compared after this point, so the mapping has to outlive its descriptor.
        EXPECT_FALSE(is_open(fd));
        if (test.refusal != nullptr) {
            ASSERT_TRUE(std::holds_alternative<std::string>(texts));
            EXPECT_EQ(std::get<std::string>(texts), test.refusal);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SharedTexts>(texts)) << std::get<std::string>(texts);
        for (std::size_t index = 0; index < test.texts.size(); ++index) {
            EXPECT_EQ(std::get<SharedTexts>(texts).text(index), test.texts[index]) << index;
        }
    }
}

// A sealed file can be made huge without the sender writing a byte: the shell refuses it
// before mapping, so reading it in cannot cost the shell that memory or time.
TEST(SharedTexts, AFileOverTheCapIsRefusedUnread) {
    constexpr auto kCap = bridge::kMaxSharedTextBytes;
    // The first size is the smallest one refused. The second is 2^33, whose low 32 bits are all
    // zero: a size cut to 32 bits would look like an empty file.
    for (const std::uint64_t size : {kCap + 1, std::uint64_t{8} << 30}) {
        SCOPED_TRACE(size);
        const int fd = sparse_memory_file(size);
        // A second descriptor on the same file, because `fd` is closed by the time its stored
        // bytes are counted.
        const OwnedFd watcher(::dup(fd));
        // The span covers the whole file, which leaves the size as the only reason to refuse it.
        const auto texts = mapped(fd, {{0, size}});
        ASSERT_TRUE(std::holds_alternative<std::string>(texts));
        EXPECT_EQ(std::get<std::string>(texts), "the long texts' memory file is larger than 2 GiB");
        EXPECT_FALSE(is_open(fd));
        EXPECT_EQ(stored_bytes(watcher.get()), 0U);
    }
}

TEST(SharedTexts, AFileUpToTheCapIsMappedWithoutReadingItIn) {
    constexpr auto kCap = bridge::kMaxSharedTextBytes;
    const int fd = sparse_memory_file(kCap);
    const OwnedFd watcher(::dup(fd));
    // The second text is the file's very last byte, so reading it shows that the mapping reaches
    // up to the cap.
    const auto texts = mapped(fd, {{0, kCap - 1}, {kCap - 1, 1}});
    ASSERT_TRUE(std::holds_alternative<SharedTexts>(texts)) << std::get<std::string>(texts);
    EXPECT_EQ(stored_bytes(watcher.get()), 0U);

    const auto& shared = std::get<SharedTexts>(texts);
    // Only the length is asked for: copying this text would read in nearly the whole file and
    // break the limit checked below.
    EXPECT_EQ(shared.text(0).size(), kCap - 1);
    EXPECT_EQ(shared.text(1), std::string(1, '\0'));  // reads in only the last page
    // Reading a hole through the mapping may allocate memory for it. The limit of 1 MiB leaves
    // room for more than one small page, yet is far below the file's size.
    EXPECT_LE(stored_bytes(watcher.get()), std::uint64_t{1} << 20);
}

}  // namespace
}  // namespace tessavin
