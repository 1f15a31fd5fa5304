// A call's long texts handed from the web process to the shell in one sealed memory file:
// what the extension writes, and which files and spans the shell takes or refuses.
#include "shared_text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "bridge_protocol.hpp"
#include "owned_fd.hpp"
#include "web-extension/text_sharing.hpp"

namespace tessavin {
namespace {

using shell::RefusedText;
using shell::SharedTexts;

// The outcome of mapping `fd`: the texts, or the refusal's reason.
std::variant<SharedTexts, std::string> mapped(int fd) {
    auto texts = SharedTexts::map(fd);
    if (auto* refused = std::get_if<RefusedText>(&texts)) return std::move(refused->reason);
    return std::get<SharedTexts>(std::move(texts));
}

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

// A memory file holding `bytes` with `seals` added.
int memory_file(const std::string& bytes, int seals) {
    const int fd = ::memfd_create("test-text", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (seals != 0) {
        EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
    }
    return fd;
}

TEST(SharedTexts, TextsFromTheScriptEngineArriveAsTheirExactUtf8) {
    g_autoptr(JSCContext) context = jsc_context_new();
    std::string long_line;
    for (int i = 0; i < 100000; ++i) long_line += "ligne é\n";
    const struct {
        const char* script;
        std::string utf8;
    } cases[] = {
        {"'ligne é\\n'.repeat(100000)", long_line},
        {"''", ""},
        {"'é\\r\\n😀\\u0000\\u2028' + 'x'.repeat(3)", std::string("é\r\n😀\0\u2028xxx", 15)},
    };

    auto created = extension::SharedTextFile::create();
    ASSERT_TRUE(std::holds_alternative<extension::SharedTextFile>(created));
    auto& file = std::get<extension::SharedTextFile>(created);
    std::vector<extension::TextSpan> spans;
    for (const auto& test : cases) {
        g_autoptr(JSCValue) text = jsc_context_evaluate(context, test.script, -1);
        auto span = file.append(text);
        ASSERT_TRUE(std::holds_alternative<extension::TextSpan>(span))
            << std::get<std::string>(span);
        spans.push_back(std::get<extension::TextSpan>(span));
    }
    ASSERT_EQ(file.seal(), std::nullopt);
    g_autoptr(JSCValue) late = jsc_context_evaluate(context, "'trop tard'", -1);
    EXPECT_TRUE(std::holds_alternative<std::string>(file.append(late)));

    // The shell takes its own descriptor, as it does from the message's list.
    auto texts = mapped(::dup(file.fd()));
    ASSERT_TRUE(std::holds_alternative<SharedTexts>(texts)) << std::get<std::string>(texts);
    for (std::size_t index = 0; index < spans.size(); ++index) {
        SCOPED_TRACE(cases[index].script);
        EXPECT_EQ(std::get<SharedTexts>(texts).text(spans[index].offset, spans[index].length),
                  cases[index].utf8);
    }
}

TEST(SharedTexts, OnlyAFullySealedMemoryFileIsMappedAndTheDescriptorIsAlwaysClosed) {
    constexpr int kAllButWrite = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW;
    constexpr int kAllButShrink = F_SEAL_SEAL | F_SEAL_GROW | F_SEAL_WRITE;
    constexpr auto kNotSealed = "the long texts are not in a sealed memory file";
    char temporary_path[] = "/tmp/shared-text-XXXXXX";
    const int regular_file = ::mkstemp(temporary_path);
    ::unlink(temporary_path);
    int pipe_ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe_ends), 0);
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
        const auto texts = mapped(test.fd);
        if (test.refusal == nullptr) {
            EXPECT_TRUE(std::holds_alternative<SharedTexts>(texts));
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(texts));
            EXPECT_EQ(std::get<std::string>(texts), test.refusal);
        }
        EXPECT_FALSE(is_open(test.fd));
    }
}

TEST(SharedTexts, ASpanIsAnsweredOnlyWhenItLiesInsideTheFile) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const std::string bytes("a\0b\xff\xfe end", 9);  // the shell does not judge the bytes
    auto texts = mapped(memory_file(bytes, bridge::kSharedTextSeals));
    auto empty = mapped(memory_file("", bridge::kSharedTextSeals));
    ASSERT_TRUE(std::holds_alternative<SharedTexts>(texts));
    ASSERT_TRUE(std::holds_alternative<SharedTexts>(empty));

    const struct {
        const SharedTexts& file;
        std::uint64_t offset;
        std::uint64_t length;
        std::optional<std::string> expected;
    } cases[] = {
        {std::get<SharedTexts>(texts), 0, 9, bytes},
        {std::get<SharedTexts>(texts), 2, 3, std::string("b\xff\xfe")},
        {std::get<SharedTexts>(texts), 9, 0, ""},
        {std::get<SharedTexts>(texts), 0, 10, std::nullopt},
        {std::get<SharedTexts>(texts), 10, 0, std::nullopt},
        {std::get<SharedTexts>(texts), 5, kMax, std::nullopt},
        {std::get<SharedTexts>(texts), kMax, 2, std::nullopt},
        {std::get<SharedTexts>(empty), 0, 0, ""},
        {std::get<SharedTexts>(empty), 0, 1, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.offset) + ", " + std::to_string(test.length));
        const auto text = test.file.text(test.offset, test.length);
        EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, test.expected);
    }
}

}  // namespace
}  // namespace tessavin
