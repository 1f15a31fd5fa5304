// read_text_file and write_text_file on real files, including real failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#endif

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tessavin/commands.hpp"
#include "tessavin/encodings.hpp"
#include "tessavin/files.hpp"
#include "tessavin/owned_fd.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

// Why the tests that need Linux's own kinds of files or limits are skipped on Windows.
constexpr const char* kNoNamedPipes =
    "needs a named pipe in a folder (mkfifo), which Windows has not";
constexpr const char* kNoFileSizeLimit =
    "needs a file-size limit (RLIMIT_FSIZE) in a child process, which only Linux has";

using testing::FailsWith;
using testing::inode_of;
using testing::names_in;
using testing::read_bytes;
using testing::ScratchFolder;
using testing::Succeeds;
using testing::write_bytes;

// Each case goes to disk through write_bytes and comes back through read_text_file, which must
// answer a Json string equal to the same bytes. Any added newline, dropped byte-order mark or
// changed line ending would make the strings differ.
TEST(ReadTextFile, AnswersTheExactBytesOfValidUtf8) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // Two C++ rules shape these literals. The NUL case needs its explicit length 3, since a string
    // built from the bare literal would stop at the NUL and hold just "a". A \x escape takes all
    // the hex digits that follow it, so the character after one must not be a hex digit: the h of
    // "hello" ends \xBF, while an "a" there would be swallowed.
    const Case cases[] = {
        {"empty file", ""},
        {"byte-order mark stays as U+FEFF", "\xEF\xBB\xBFhello"},
        {"CR LF stays CR LF", "one\r\ntwo\r\n"},
        {"NUL characters stay", std::string("a\0b", 3)},
        {"accents and emoji", "caf\xC3\xA9 \xF0\x9F\x98\x80\n"},
        {"no trailing newline added", "last line"},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = folder.path("file.txt");
        write_bytes(path, c.bytes);
        EXPECT_TRUE(Succeeds(read_text_file(path), Json(c.bytes)));
    }
}

// The failure must carry the path as the caller wrote it: the "./" stays, and the name is not
// turned into an absolute one.
TEST(ReadTextFile, RefusesInvalidUtf8NamingThePathAsGiven) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // The UTF-16 case holds FF FE, then h and i each followed by a zero byte: 2 + 2 + 2 = 6, the
    // length given. E2 82 is the first two bytes of a three-byte sequence. ED A0 80 has the right
    // bit pattern for three bytes but decodes to U+D800, a surrogate, which UTF-8 does not allow.
    const Case cases[] = {
        {"Latin-1 e acute", "caf\xE9"},
        {"UTF-16 with its byte-order mark", std::string("\xFF\xFEh\0i\0", 6)},
        {"truncated sequence at the end", "ok \xE2\x82"},
        {"encoded surrogate", "\xED\xA0\x80"},
    };
    ScratchFolder folder;
    // Declared after the folder, so it is destroyed first, while the folder it points to still
    // exists.
    testing::ScopedCurrentFolder inside(folder.root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_bytes("latin.txt", c.bytes);
        EXPECT_TRUE(FailsWith(read_text_file("./latin.txt"),
                              "Lecture impossible de ./latin.txt : stream did not contain valid "
                              "UTF-8"));
    }
}

TEST(ReadTextFile, ReportsTheSystemsReason) {
    ScratchFolder folder;
    struct Case {
        const char* label;
        std::string path;
        std::string reason;
    };
    // The expected message is joined from std::string values, so in the last case the NUL stays in
    // it and is compared like any other byte. A path handled as a C string would be cut to "a" and
    // give another message.
    const Case cases[] = {
        {"missing file", folder.path("missing.txt"), testing::os_text(ENOENT, 2)},
        {"folder", folder.root(), testing::os_text(EISDIR, 0)},
        {"missing parent", folder.path("nowhere/file.txt"), testing::os_text(ENOENT, 3)},
        {"empty path", "", testing::os_text(ENOENT, 0)},
        {"NUL inside the path", folder.path(std::string("a\0b", 3)), "path contains a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(FailsWith(read_text_file(c.path),
                              "Lecture impossible de " + c.path + " : " + c.reason));
    }
}

#ifndef _WIN32
// A socket bound at `path`, for as long as it lives.
OwnedFd bound_socket(const std::string& path) {
    OwnedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The braces zero the whole address. As the copy below takes at most one byte less than
    // sun_path holds, the path stays ended by a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // ADD_FAILURE marks the test as failed and goes on. The ASSERT macros cannot serve here,
    // because they leave with a plain return and this function has a value to return.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot bind a socket at " << path;
    }
    return socket;
}
#endif

// Only a regular file is read, and never past the limit: what may never end (a pipe, a
// device) or wait for a writer is refused at once, and a file whose size says nothing
// (/proc) is cut off one byte past the limit.
TEST(ReadFileBytes, ReadsOnlyRegularFilesAndNeverPastTheLimit) {
#ifdef _WIN32
    GTEST_SKIP() << kNoNamedPipes;
#else
    ScratchFolder folder;
    write_bytes(folder.path("ten.txt"), "0123456789");
    write_bytes(folder.path("eleven.txt"), "0123456789A");
    ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(folder.path("silent-pipe").c_str(), 0600), 0);
    // A writer that holds the pipe open and never writes nor closes it.
    const OwnedFd writer(::open(folder.path("silent-pipe").c_str(), O_RDWR | O_CLOEXEC));
    // Linux opens a pipe for reading and writing at once, even with nobody at the other end,
    // whereas a write-only open would wait for a reader and hang the test. The descriptor has to
    // stay open through the loop below, or this pipe would become one without a writer.
    ASSERT_TRUE(writer);
    const auto socket = bound_socket(folder.path("socket"));
    const std::string not_a_file = "ce n’est pas un fichier ordinaire ";
    // The sizes are shown in whole megabytes, so both the file's few bytes and the limit of 10
    // come out as 0.
    const std::string too_big = "fichier trop volumineux (0 Mo ; 0 Mo au plus) (os error 27)";
    struct Case {
        const char* label;
        std::string path;
        std::string expected;  // the bytes, or the failure's reason
        // Tells how `expected` is to be read: true compares it with the failure's reason, false
        // with the bytes read.
        bool refused;
    };
    const Case cases[] = {
        {"regular file at the limit", folder.path("ten.txt"), "0123456789", false},
        {"regular file one byte over", folder.path("eleven.txt"), too_big, true},
        {"pipe without a writer", folder.path("pipe"), not_a_file + "(tube nommé)", true},
        {"pipe whose writer never writes", folder.path("silent-pipe"), not_a_file + "(tube nommé)",
         true},
        {"endless device", "/dev/zero", not_a_file + "(périphérique)", true},
        {"empty device", "/dev/null", not_a_file + "(périphérique)", true},
        {"socket", folder.path("socket"), not_a_file + "(socket)", true},
        {"folder", folder.root(), testing::os_text(EISDIR, 0), true},
        {"a /proc file says 0 bytes and holds more", "/proc/self/status", too_big, true},
        {"NUL inside the path", folder.path(std::string("a\0b", 3)), "path contains a NUL byte",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The limit is inclusive: with 10, the ten bytes of ten.txt are answered whole and the
        // eleven of eleven.txt are refused. /proc/self/status passes a check of its stated size, 0
        // bytes, so its refusal has to come from the reading itself.
        const auto read = read_file_bytes(c.path, 10);
        if (c.refused) {
            // ASSERT rather than EXPECT, since the next line needs a failure to look into. It ends
            // the whole test, so the cases after a wrong one do not run.
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.failure().reason, c.expected);
        } else {
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(read.value(), c.expected);
        }
    }
    // Under the editor's limit, what the kernel writes there is read whole.
    const auto status = read_text_file("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error();
    // Just the beginning is compared, because the rest of this text changes from one process to
    // the next. get_ref looks at the string inside the Json without copying it, and throws if the
    // answer is not a string.
    EXPECT_TRUE(status.value().get_ref<const std::string&>().starts_with("Name:"));
    // The command's answer: the same form as any other failure to read.
    EXPECT_TRUE(FailsWith(read_text_file(folder.path("silent-pipe")),
                          "Lecture impossible de " + folder.path("silent-pipe") + " : " +
                              not_a_file + "(tube nommé)"));
#endif
}

// The file claims 8 TiB while using no disk blocks, so asking for a buffer of that size fails at
// once. What is checked is that the failed allocation comes back as an ordinary failure and does
// not escape as an exception.
TEST(ReadTextFile, AnswersOutOfMemoryForAFileLargerThanMemory) {
#ifdef _WIN32
    GTEST_SKIP() << "needs Linux's memory overcommit setting and an 8 TiB sparse file";
#else
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends the process where operator new would throw";
#endif
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    // If the setting cannot be opened, the extraction leaves -1 here and the test runs. Mode 1 is
    // the one that must be skipped.
    int mode = -1;
    overcommit >> mode;
    if (mode == 1) {
        GTEST_SKIP() << "the kernel grants any allocation; the read would really fill memory";
    }
    ScratchFolder folder;
    const auto path = folder.path("huge.txt");
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The shift must be done in off_t: 1 << 43 does not fit an int. 2^43 is 8 × 2^40 bytes,
        // hence 8 TiB. The result is kept in a variable so that the descriptor is closed before a
        // possible skip leaves the test.
        const bool sparse = ::ftruncate(fd, off_t{1} << 43) == 0;  // 8 TiB, no block used
        ::close(fd);
        if (!sparse) {
            GTEST_SKIP() << "this file system refuses an 8 TiB sparse file";
        }
    }
    // Without a limit (the editor's own commands have one, refused before reading).
    const auto read = read_utf8_file(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().reason, "out of memory");
#endif
}

// Each case is saved twice, so the second save always meets a file that already holds the very
// text being written. The last case shows that the old file's CR LF has no influence: the LF given
// is what is kept.
TEST(WriteTextFile, WritesTheExactBytesAndAnswersNull) {
    struct Case {
        const char* label;
        std::string old_bytes;  // empty: the file does not exist
        std::string content;
    };
    const Case cases[] = {
        {"new file", "", "hello\n"},
        {"new empty file", "", ""},
        {"shorter over longer", "a much longer old content\n", "short"},
        {"longer over shorter", "old", std::string(100000, 'n')},
        {"empty over content", "old content", ""},
        {"byte-order mark kept", "", "\xEF\xBB\xBFmark"},
        {"LF stays LF", "one\r\ntwo\r\n", "one\ntwo\n"},
    };
    ScratchFolder folder;
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new name for each case makes the folder's file count follow `number`. In the third
        // case file1 to file3 are there, so exactly 3 names are expected, and a forgotten backup
        // or temporary file would make it 4.
        const auto path = folder.path("file" + std::to_string(++number) + ".txt");
        // An empty old_bytes creates nothing, so the save itself has to create the file.
        if (!c.old_bytes.empty()) {
            write_bytes(path, c.old_bytes);
        }
        EXPECT_TRUE(Succeeds(write_text_file(path, c.content), nullptr));
        EXPECT_EQ(read_bytes(path), c.content);
        EXPECT_TRUE(Succeeds(write_text_file(path, c.content), nullptr)) << "a second time";
        EXPECT_EQ(read_bytes(path), c.content);
        EXPECT_EQ(names_in(folder.root()).size(), static_cast<std::size_t>(number))
            << "a save leaves no other file behind";
    }
}

// A failed write says nothing of the path, unlike a failed read, whose message names it. Both
// forms are compared in full, so changing either one breaks its tests.
TEST(WriteTextFile, FailsWithoutThePathAndChangesNothing) {
    ScratchFolder folder;
    ::mkdir(folder.path("folder").c_str(), 0755);
    struct Case {
        const char* label;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"missing parent", folder.path("nowhere/file.txt"), testing::os_text(ENOENT, 2)},
        {"folder", folder.path("folder"), testing::os_text(EISDIR, 0)},
        {"empty path", "", testing::os_text(ENOENT, 0)},
        {"NUL inside the path", folder.path(std::string("a\0b", 3)), "path contains a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(
            FailsWith(write_text_file(c.path, "text"), "Écriture impossible : " + c.reason));
    }
    // The refusals must leave no trace: no parent folder made on the way, and no file "a", which
    // is what the last path would name if it were cut at its NUL.
    EXPECT_FALSE(testing::exists_without_following(folder.path("nowhere")));
    EXPECT_FALSE(testing::exists_without_following(folder.path("a")));
}

TEST(WriteTextFile, ResolvesRelativePathsAgainstTheCurrentFolder) {
    ScratchFolder folder;
    ::mkdir(folder.path("sub").c_str(), 0755);
    testing::ScopedCurrentFolder inside(folder.root());
    EXPECT_TRUE(Succeeds(write_text_file("sub/notes.txt", "relative"), nullptr));
    // Read back through the absolute path, which proves that the relative name was resolved inside
    // the scratch folder. The read after it goes through "sub/..", so a path with a detour has to
    // work as well.
    EXPECT_EQ(read_bytes(folder.path("sub/notes.txt")), "relative");
    EXPECT_TRUE(Succeeds(read_text_file("sub/../sub/notes.txt"), "relative"));
}

// Saving to a temporary file and renaming it over the original would fail here: the name would get
// a new inode, the link count would fall to 1, and second-link.txt would keep the old text.
TEST(WriteTextFile, RewritesInPlaceKeepingTheFilesIdentity) {
    ScratchFolder folder;
    const auto original = folder.path(".hidden.txt");
    const auto second_link = folder.path("second-link.txt");
    // Longer than "new" on purpose. Without cutting the file to its new length, the result would
    // be "new content that is longer".
    write_bytes(original, "old content that is longer");
    ASSERT_EQ(::chmod(original.c_str(), 0640), 0);
    ASSERT_EQ(::link(original.c_str(), second_link.c_str()), 0);
    const auto inode = inode_of(original);

    ASSERT_TRUE(Succeeds(write_text_file(original, "new"), nullptr));

    FileStatus info{};
    ASSERT_EQ(stat_path(original, info), 0);
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_nlink, 2u);
#ifndef _WIN32  // Windows has no permission bits; its attributes and security stay with the file
    // The mask drops the file-type bits of st_mode, leaving the permissions and the set-id and
    // sticky bits to compare with 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(read_bytes(second_link), "new");
}

TEST(WriteTextFile, KeepsExtendedAttributes) {
#ifdef _WIN32
    GTEST_SKIP() << "extended attributes (setxattr) are Linux's; Windows keeps its attributes on "
                    "the file, rewritten in place";
#else
    ScratchFolder folder;
    const auto path = folder.path("tagged.txt");
    write_bytes(path, "old");
    // The length 4 leaves out the literal's closing NUL, so getxattr must answer 4 below and the
    // value is compared by length, not as a C string.
    if (::setxattr(path.c_str(), "user.tessavin.tag", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system keeps no user attributes";
    }
    ASSERT_TRUE(Succeeds(write_text_file(path, "new content"), nullptr));
    char value[16] = {};
    ASSERT_EQ(::getxattr(path.c_str(), "user.tessavin.tag", value, sizeof value), 4);
    EXPECT_EQ(std::string_view(value, 4), "kept");
#endif
}

TEST(WriteTextFile, WritesTheTargetOfASymbolicLinkAndKeepsTheLink) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoSymbolicLinks;
#else
    ScratchFolder folder;
    const auto target = folder.path("target.txt");
    const auto link = folder.path("link.txt");
    write_bytes(target, "old");
    // A relative target is resolved from the folder that holds the link, not from the current
    // folder, so this link leads to the target.txt beside it.
    ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);

    ASSERT_TRUE(Succeeds(write_text_file(link, "through the link"), nullptr));

    // is_symlink looks at the link itself without following it. A save that replaced the name
    // would leave a regular file here and "old" in the target.
    EXPECT_TRUE(std::filesystem::is_symlink(path_from_utf8(link)));
    EXPECT_EQ(read_bytes(target), "through the link");
#endif
}

TEST(WriteTextFile, CreatesTheMissingTargetOfADanglingLink) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoSymbolicLinks;
#else
    ScratchFolder folder;
    const auto link = folder.path("link.txt");
    // The link exists but its target does not, so the save must create created.txt through it.
    // Reading by the target's own name shows the file was made there and not in place of the link.
    ASSERT_EQ(::symlink("created.txt", link.c_str()), 0);
    ASSERT_TRUE(Succeeds(write_text_file(link, "made"), nullptr));
    EXPECT_EQ(read_bytes(folder.path("created.txt")), "made");
#endif
}

#ifndef _WIN32
// A file-size limit in a child process: a real EFBIG, no fake.
std::string in_child_with_file_size_limit(rlim_t limit, const std::function<std::string()>& body) {
    // The first function sets the child up and the second gives the answer as text. The limit is
    // put on a child so that the process running the other tests keeps its own.
    return testing::in_child_process(
        [limit] {
            // By default SIGXFSZ ends a process that writes past the limit. Once it is ignored,
            // the write fails with EFBIG instead, which is the error these tests want to see
            // reported.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit file_size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &file_size);
        },
        body);
}
#endif

// Turns an outcome into the plain text a child's body has to return: a successful save, whose
// value is null, becomes "null", and a failure becomes its message. The attribute avoids a warning
// on Windows, where the tests that call it are compiled out.
[[maybe_unused]] std::string outcome_text(const Outcome& outcome) {
    return outcome.ok() ? outcome.value().dump() : outcome.error();
}

TEST(WriteTextFile, AFileTheUserMayNotWriteIsLeftUnchanged) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    ScratchFolder folder;
    const auto path = folder.path("read-only.txt");
    write_bytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Root may write a file whatever its permission bits, so mode 0444 would refuse nothing to it.
    // The save therefore runs in a child after drop_root, and the content is checked from the
    // parent.
    const auto answer = testing::in_child_process(
        testing::drop_root, [&] { return outcome_text(write_text_file(path, "new")); });
    EXPECT_EQ(answer, "Écriture impossible : permission refusée — Permission denied (os error 13)");
    EXPECT_EQ(read_bytes(path), "old");
#endif
}

// A save answers success only when the text is kept in a file (or read from a named pipe
// the user chose): a device, a socket, a pipe without a name or the kernel's settings are
// refused and get nothing.
TEST(WriteTextFile, RefusesWhatIsNotAFileAndWritesNothingThere) {
#ifdef _WIN32
    GTEST_SKIP() << kNoNamedPipes;
#else
    ScratchFolder folder;
    int pipe_ends[2];
    // Non-blocking, so that the check at the end can read an empty pipe without waiting for bytes
    // that must not come.
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK), 0);
    const OwnedFd read_end(pipe_ends[0]);
    const OwnedFd write_end(pipe_ends[1]);
    const OwnedFd null_device(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    const auto socket = bound_socket(folder.path("socket"));
    // Writing to this file would rename the running thread, so its content is kept to compare
    // after the attempts.
    const auto comm_before = read_bytes("/proc/self/comm");
    // Gives a path to something known just by its descriptor. It is the way to name the pipe,
    // which has no name in a folder, and it reaches the null device by a path other than
    // /dev/null, so a refusal based on the spelling of the path would not be enough.
    const auto fd_path = [](const OwnedFd& fd) {
        return "/proc/self/fd/" + std::to_string(fd.get());
    };
    const std::string not_a_file = "Écriture impossible : ce n’est pas un fichier ordinaire ";
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/null", not_a_file + "(périphérique)"},
        {fd_path(null_device), not_a_file + "(périphérique)"},
        {fd_path(write_end), not_a_file + "(tube sans nom)"},
        {folder.path("socket"), not_a_file + "(socket)"},
        {"/proc/self/comm", not_a_file + "(fichier du système)"},
    };
    // Both ways of saving must give the same refusal, so a check added to one and not the other
    // shows up here.
    for (const auto& [path, refusal] : cases) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(FailsWith(write_text_file(path, "written?"), refusal));
        EXPECT_TRUE(FailsWith(save_text_file(path, "written?", Encoding::Utf8), refusal));
    }
    char unread[16];
    // write_end is still open, so an empty pipe answers -1 (nothing to read for now). A positive
    // count would mean that some of the text got in, and 0 that no writer was left.
    EXPECT_EQ(::read(read_end.get(), unread, sizeof unread), -1) << "nothing went into the pipe";
    EXPECT_EQ(read_bytes("/proc/self/comm"), comm_before);
    EXPECT_EQ(names_in(folder.root()).size(), 1u) << "nothing but the socket";
#endif
}

TEST(WriteTextFile, FailsAtOnceOnAFullPipe) {
#ifdef _WIN32
    GTEST_SKIP() << kNoNamedPipes;
#else
    ScratchFolder folder;
    const auto fifo = folder.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that never reads: the pipe's buffer fills up.
    const OwnedFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    // The text is 1 MiB, far more than the 64 KiB a Linux pipe holds by default. The reader stays
    // open but takes nothing, so a write that waited for room would never return; error 11 shows
    // that it gave up instead.
    EXPECT_TRUE(FailsWith(write_text_file(fifo, std::string(1 << 20, 'x')),
                          "Écriture impossible : ressource momentanément indisponible — Resource "
                          "temporarily unavailable (os error 11)"));
#endif
}

TEST(WriteTextFile, APipeGetsTheTextOnlyWhenSomethingReadsIt) {
#ifdef _WIN32
    GTEST_SKIP() << kNoNamedPipes;
#else
    ScratchFolder folder;
    const auto fifo = folder.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Error 6 is ENXIO, Linux's answer to a non-blocking open for writing when no reader has the
    // pipe open. A blocking open would wait here, and the test would hang.
    EXPECT_TRUE(FailsWith(write_text_file(fifo, "lost?"),
                          "Écriture impossible : aucun programme ne lit ce tube (os error 6)"));

    const OwnedFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // The reader has to be open before the save, or the refusal above would come again. O_NONBLOCK
    // lets it open although there is no writer yet.
    ASSERT_TRUE(reader);
    EXPECT_TRUE(Succeeds(write_text_file(fifo, "read"), nullptr));
    char received[16] = {};
    EXPECT_EQ(::read(reader.get(), received, sizeof received), 4);
    EXPECT_EQ(std::string_view(received), "read");
    // 0 means end of file: nobody holds the pipe open for writing any more. Had the save kept its
    // descriptor, this read would answer -1.
    EXPECT_EQ(::read(reader.get(), received, sizeof received), 0) << "the save closed its end";
#endif
}

TEST(WriteTextFile, AWriteOnlyFileIsRefusedAndLeftUnchanged) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    ScratchFolder folder;
    const auto path = folder.path("write-only.txt");
    write_bytes(path, "old text that nobody may read");
    // Mode 0222 allows writing but not reading, so the system would let a plain overwrite through.
    // The refusal is the save's own and must come before the old text is touched.
    ASSERT_EQ(::chmod(path.c_str(), 0222), 0);
    const auto answer = testing::in_child_process(
        testing::drop_root, [&] { return outcome_text(write_text_file(path, "new")); });
    EXPECT_EQ(answer, "Écriture impossible : " + std::string(kWriteOnlyReason));
    EXPECT_EQ(read_bytes(path), "old text that nobody may read");
#endif
}

TEST(WriteTextFile, AFolderThatTakesNoBackupStillGetsTheFileSavedInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    ScratchFolder folder;
    const auto locked = folder.path("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    const auto path = locked + "/shared.txt";
    write_bytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Comes after the file is in place: without write permission on the folder, an unprivileged
    // user can create nothing in it, a backup included, while the file's own mode 0666 still lets
    // its content be rewritten. The folder gets its write permission back before the checks.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const auto inode = inode_of(path);

    const auto answer = testing::in_child_process(
        testing::drop_root, [&] { return outcome_text(write_text_file(path, "new text")); });

    ::chmod(locked.c_str(), 0755);
    // "null" is a success. A folder that takes no backup does not stop the save, unlike a disk too
    // full for one, which NoRoomForTheBackupRefusesEvenAShorterText expects to be refused.
    EXPECT_EQ(answer, "null");
    EXPECT_EQ(read_bytes(path), "new text");
    EXPECT_EQ(inode_of(path), inode);
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"shared.txt"});
#endif
}

TEST(WriteTextFile, FileTooLargeMidWriteLeavesTheOldContent) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileSizeLimit;
#else
    ScratchFolder folder;
    const auto path = folder.path("limited.txt");
    const std::string old_content = "the old content, which must survive\n";
    write_bytes(path, old_content);
    const auto inode = inode_of(path);

    // The limit is 64 KiB and the text 256 KiB, so the new text cannot be written whole, while a
    // copy of the short old text fits easily. The same inode afterwards shows that the old text
    // was put back into the same file, not renamed over it.
    const auto answer = in_child_with_file_size_limit(64 * 1024, [&] {
        return outcome_text(write_text_file(path, std::string(256 * 1024, 'n')));
    });

    EXPECT_EQ(answer,
              "Écriture impossible : fichier trop volumineux — File too large (os error 27)");
    EXPECT_EQ(read_bytes(path), old_content);
    EXPECT_EQ(inode_of(path), inode);
    EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"limited.txt"})
        << "the backup goes once the old text is back";
#endif
}

TEST(WriteTextFile, FileTooLargeRemovesTheFileItCreated) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileSizeLimit;
#else
    ScratchFolder folder;
    const auto path = folder.path("new.txt");
    // Same limit, but with no old text to put back: undoing this save means removing the file, not
    // leaving an empty or partial new.txt.
    const auto answer = in_child_with_file_size_limit(64 * 1024, [&] {
        return outcome_text(write_text_file(path, std::string(256 * 1024, 'n')));
    });
    EXPECT_EQ(answer,
              "Écriture impossible : fichier trop volumineux — File too large (os error 27)");
    EXPECT_TRUE(names_in(folder.root()).empty()) << "nor any temporary file";
#endif
}

// A 64 KiB tmpfs mounted for one test: a disk that really fills up.
class SmallDisk : public ::testing::Test {
  protected:
    // A skip or a fatal failure here keeps the test's body from running, yet TearDown is still
    // called. That is why mounted_ is set last, after the mount has succeeded.
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "needs a small disk of its own (a tmpfs mount), which only Linux has";
#else
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        mount_point_ = folder_.path("disk");
        ASSERT_EQ(::mkdir(mount_point_.c_str(), 0755), 0);
        if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        mounted_ = true;
#endif
    }
    void TearDown() override {
#ifndef _WIN32
        // Runs before the fixture's members are destroyed, so the disk is gone from the folder
        // before folder_ is. MNT_DETACH takes it out of the tree at once, even if something on it
        // is still in use.
        if (mounted_) {
            ::umount2(mount_point_.c_str(), MNT_DETACH);
        }
#endif
    }
    std::string on_disk(std::string_view name) const {
        return mount_point_ + "/" + std::string(name);
    }
    void make_read_only() {
#ifndef _WIN32
        // MS_REMOUNT changes the options of the existing mount, so no source or type is given, and
        // the files on it stay. A failed ASSERT returns from this helper alone, not from the test
        // that called it.
        ASSERT_EQ(
            ::mount(nullptr, mount_point_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
#endif
    }

    ScratchFolder folder_;
    std::string mount_point_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, DiskFullLeavesAnExistingFileIntact) {
    const auto path = on_disk("notes.txt");
    // The old text and its backup take 8 + 8 = 16 of the 64 KiB, so the backup succeeds and the
    // disk fills up during the writing of the new 512 KiB. That is the case where the old text
    // must be put back.
    const std::string old_content(8 * 1024, 'o');
    write_bytes(path, old_content);
    const auto inode = inode_of(path);

    EXPECT_TRUE(FailsWith(write_text_file(path, std::string(512 * 1024, 'n')),
                          "Écriture impossible : plus de place sur le disque — No space left on "
                          "device (os error 28)"));
    EXPECT_EQ(read_bytes(path), old_content);
    EXPECT_EQ(inode_of(path), inode);
    // This save needs room for a backup and a text of its own, so it also shows that the failed
    // one gave back the space it had taken.
    EXPECT_TRUE(Succeeds(write_text_file(path, "fits"), nullptr)) << "the disk is usable again";
    EXPECT_EQ(read_bytes(path), "fits");
}

// The old text put back changes the file's stamp: a page that passed the stamp it expects is
// told the new one with the failure, taken before the save let go of the file.
TEST_F(SmallDisk, AFailedSaveTellsTheStampOfTheTextPutBackToWhoExpectedOne) {
    const auto path = on_disk("notes.txt");
    const std::string old_content(8 * 1024, 'o');
    const std::string too_long(512 * 1024, 'n');
    const std::string full =
        "Écriture impossible : plus de place sur le disque — No space left on device (os error 28)";
    write_bytes(path, old_content);
    // Access and modification times are set to 100 seconds after the epoch. Any later write then
    // gives a clearly different time, however coarse the file system's clock. The stamp must be
    // read after this, not before.
    struct timespec long_ago[2] = {{100, 0}, {100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
    const Json before = file_stamp(path).value();

    const Outcome told = save_text_file(path, too_long, Encoding::Utf8, before);
    // With an expected stamp, a save that failed and put the old text back answers ok, with an
    // object holding "failed" and "stamp". A caller has to look for "failed" and cannot take ok
    // alone for a saved text.
    ASSERT_TRUE(told.ok()) << told.error();
    const Json after = file_stamp(path).value();
    EXPECT_EQ(told.value(), Json({{"failed", full}, {"stamp", after}}));
    EXPECT_NE(after["modified"], before["modified"]) << "the text was put back";
    EXPECT_EQ(read_bytes(path), old_content);

    // Without a stamp to compare, the failure is a failure, as for write_text_file.
    EXPECT_TRUE(FailsWith(save_text_file(path, too_long, Encoding::Utf8), full));
    // A save refused before the file was touched has no text put back to tell of.
    const std::string backup_too_big(40 * 1024, 'o');
    // The backup would need another 40 KiB beside these 40, and 80 do not fit in 64, so the save
    // stops before changing the file. The stamp is read afresh for this call, because this write
    // has just changed it, and the answer is a plain failure although a stamp was passed.
    write_bytes(path, backup_too_big);
    EXPECT_TRUE(
        FailsWith(save_text_file(path, "short", Encoding::Utf8, file_stamp(path).value()), full));
    EXPECT_EQ(read_bytes(path), backup_too_big);
}

TEST_F(SmallDisk, DiskFullLeavesNoNewFileBehind) {
    const auto path = on_disk("new.txt");
    // The text is eight times the size of the disk, so creating the file works and filling it does
    // not. The half-written file must be removed again.
    EXPECT_TRUE(FailsWith(write_text_file(path, std::string(512 * 1024, 'n')),
                          "Écriture impossible : plus de place sur le disque — No space left on "
                          "device (os error 28)"));
    EXPECT_TRUE(names_in(mount_point_).empty()) << "nor any temporary file";
}

TEST_F(SmallDisk, NoRoomForTheBackupRefusesEvenAShorterText) {
    const auto path = on_disk("notes.txt");
    // 40 KiB of old text plus 40 of backup exceed the 64 available. The five new bytes would fit,
    // but with no backup the old text could not be put back after a failure, so the save is
    // refused.
    const std::string old_content(40 * 1024, 'o');
    write_bytes(path, old_content);

    EXPECT_TRUE(FailsWith(write_text_file(path, "short"),
                          "Écriture impossible : plus de place sur le disque — No space left on "
                          "device (os error 28)"));
    EXPECT_EQ(read_bytes(path), old_content);
    EXPECT_EQ(names_in(mount_point_), std::vector<std::string>{"notes.txt"});
}

TEST_F(SmallDisk, ReadOnlyDiskRefusesAndChangesNothing) {
    const auto path = on_disk("notes.txt");
    write_bytes(path, "old");
    // The file is written first, since nothing can be created after this. The remount would also
    // be refused if a file on the disk were still open for writing.
    make_read_only();
    EXPECT_TRUE(FailsWith(write_text_file(path, "new"),
                          "Écriture impossible : système de fichiers en lecture seule — Read-only "
                          "file system (os error 30)"));
    EXPECT_EQ(read_bytes(path), "old");
}

}  // namespace
}  // namespace tessavin
