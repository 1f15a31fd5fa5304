// Long texts handed from the web process to the shell in sealed memory files: what the
// extension makes, and which files the shell takes or refuses.
#include "shared_text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <variant>

#include "bridge_protocol.hpp"
#include "owned_fd.hpp"
#include "web-extension/text_sharing.hpp"

namespace tessavin {
namespace {

std::string taken_text(int fd) {
    auto text = shell::take_shared_text(fd);
    if (const auto* refused = std::get_if<shell::RefusedText>(&text)) {
        ADD_FAILURE() << "refused: " << refused->reason;
        return {};
    }
    return std::get<std::string>(std::move(text));
}

std::string refusal(int fd) {
    auto text = shell::take_shared_text(fd);
    const auto* refused = std::get_if<shell::RefusedText>(&text);
    return refused != nullptr ? refused->reason : "taken";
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

TEST(SharedText, ATextFromTheScriptEngineArrivesAsItsExactUtf8) {
    g_autoptr(JSCContext) context = jsc_context_new();
    const struct {
        const char* label;
        const char* script;
        std::string utf8;
    } cases[] = {
        {"empty", "''", ""},
        {"accents, emoji, CRLF, NUL", "'é\\r\\n😀\\u0000\\u2028' + 'x'.repeat(3)",
         std::string("é\r\n😀\0\u2028xxx", 15)},
        {"long, beyond one page", "'ligne é\\n'.repeat(100000)",
         [] {
             std::string text;
             for (int i = 0; i < 100000; ++i) text += "ligne é\n";
             return text;
         }()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        g_autoptr(JSCValue) text = jsc_context_evaluate(context, test.script, -1);
        auto shared = extension::share_text(text);
        ASSERT_TRUE(std::holds_alternative<OwnedFd>(shared)) << std::get<std::string>(shared);
        const int fd = std::get<OwnedFd>(shared).get();
        EXPECT_EQ(::fcntl(fd, F_GET_SEALS) & bridge::kSharedTextSeals, bridge::kSharedTextSeals);
        // The shell takes its own descriptor, as it does from the message's list.
        EXPECT_EQ(taken_text(::dup(fd)), test.utf8);
    }
}

TEST(SharedText, OnlyAFullySealedMemoryFileIsTakenAndTheDescriptorIsAlwaysClosed) {
    constexpr int kAllButWrite = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW;
    constexpr int kAllButShrink = F_SEAL_SEAL | F_SEAL_GROW | F_SEAL_WRITE;
    constexpr auto kNotSealed = "a long text is not in a sealed memory file";
    char temporary_path[] = "/tmp/shared-text-XXXXXX";
    const int regular_file = ::mkstemp(temporary_path);
    ::unlink(temporary_path);
    int pipe_ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const OwnedFd pipe_writer(pipe_ends[1]);

    const struct {
        const char* label;
        int fd;
        std::string expected;
    } cases[] = {
        {"every seal", memory_file("texte", bridge::kSharedTextSeals), "taken"},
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
        EXPECT_EQ(refusal(test.fd), test.expected);
        EXPECT_FALSE(is_open(test.fd));
    }
}

TEST(SharedText, ASealedFileGivesItsBytesUnchanged) {
    const std::string bytes("a\0b\xff\xfe end", 9);  // the shell does not judge the bytes
    EXPECT_EQ(taken_text(memory_file(bytes, bridge::kSharedTextSeals)), bytes);
    EXPECT_EQ(taken_text(memory_file("", bridge::kSharedTextSeals)), "");
}

}  // namespace
}  // namespace tessavin
