// The stamp the page keeps of a file it read or wrote: any rewrite shows in it, a missing
// file is null, other failures are worded like read failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::ScratchFolder;
using testing::Succeeds;
using testing::write_bytes;

// The tests pin files to this one moment, so that two states of a path can differ by nanoseconds
// alone, or not at all. They take a stamp, change the path as another program would, then compare
// stamps or attempt a save that expects the first one. The save tests build on the same helpers: a
// save that meets another state must leave the path as it was and report what it found.
constexpr time_t kSecond = 1'765'000'000;  // December 2025

// Sets both times of `path` to kSecond and `nanoseconds`.
void set_times(const std::string& path, long nanoseconds) {
    // utimensat takes the access time first, then the modification time. The change time cannot be
    // set this way: the system moves it by itself, so no test expects an exact value for it.
    const struct timespec times[2] = {{kSecond, nanoseconds}, {kSecond, nanoseconds}};
    // ASSERT returns from this helper only: the calling test is marked as failed but runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A missing file gives a null Json here without failing the test, since file_stamp counts it as a
// success.
Json stamp_of(const std::string& path) {
    const Outcome stamp = file_stamp(path);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
    // error is read only when the check fails, as the streamed part is not evaluated otherwise.
    EXPECT_TRUE(stamp.ok()) << stamp.error();
    return stamp.ok() ? stamp.value() : Json();
}

TEST(FileStamp, DescribesTheFileInExactDecimalStrings) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "bonjour\n");
    set_times(path, 123'456'789);
    FileStatus status{};
    // A separate look at the file, to have the inode and device numbers to compare with.
    ASSERT_EQ(stat_path(path, status), 0);

    const Json stamp = stamp_of(path);
    // Seven letters and the line break. The size is a plain number, unlike the other members,
    // which are strings.
    EXPECT_EQ(stamp["size"], 8);
    // Past 2^53: as a page number it would have lost its last digits.
#ifdef _WIN32
    EXPECT_EQ(stamp["modified"], "1765000000123456700");  // kept to 100 ns there
#else
    // The seconds followed by nine digits of nanoseconds: 1765000000 and 123456789 make one count
    // of nanoseconds.
    EXPECT_EQ(stamp["modified"], "1765000000123456789");
#endif
    EXPECT_EQ(stamp["inode"], std::to_string(status.st_ino));
    EXPECT_EQ(stamp["device"], std::to_string(status.st_dev));
    // Only the type is checked, as the system picks the value.
    EXPECT_TRUE(stamp["changed"].is_string());
    // The five members checked above and no other: adding one to the stamp means extending this
    // test.
    EXPECT_EQ(stamp.size(), 5u);
}

TEST(FileStamp, ARewriteOfTheSameSizeWithinTheSameSecondIsSeen) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "version 1\n");
    // 100 ns here and 200 ns below are both multiples of 100, so they stay distinct where times
    // are kept to 100 ns.
    set_times(path, 100);
    const Json before = stamp_of(path);

    write_bytes(path, "version 2\n");
    set_times(path, 200);
    const Json after = stamp_of(path);
    EXPECT_EQ(after["size"], before["size"]);
    // Written in place, the file keeps its inode, and the two texts have ten bytes each: the
    // modification time has to tell them apart.
    EXPECT_EQ(after["inode"], before["inode"]);
    EXPECT_NE(after["modified"], before["modified"]);
    EXPECT_NE(after, before);
}

TEST(FileStamp, AFileReplacedByAnotherWithTheSameSizeAndTimesIsSeen) {
    // What a program that saves through a new file and a rename leaves behind.
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    const auto replacement = folder.path("note.txt.new");
    write_bytes(path, "version 1\n");
    set_times(path, 100);
    const Json before = stamp_of(path);

    // Written while the old file still exists, so the two cannot share an inode number. Removing
    // the old one first could let the system give its number out again.
    write_bytes(replacement, "version 2\n");
    set_times(replacement, 100);
    std::filesystem::rename(path_from_utf8(replacement), path_from_utf8(path));
    const Json after = stamp_of(path);
    // Size and modification time say nothing here, which is why the stamp carries the inode.
    EXPECT_EQ(after["modified"], before["modified"]);
    EXPECT_NE(after["inode"], before["inode"]);
    EXPECT_NE(after, before);
}

TEST(FileStamp, AnUnchangedFileKeepsItsStamp) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "texte\n");
    const Json first = stamp_of(path);
    // Reading may move the access time, so a stamp that included it would fail the next check.
    EXPECT_EQ(testing::read_bytes(path), "texte\n");  // reading changes nothing
    EXPECT_EQ(stamp_of(path), first);
}

TEST(FileStamp, NoFileIsNull) {
    ScratchFolder folder;
    write_bytes(folder.path("plain.txt"), "x");
    // The last path fails differently from the first two on POSIX systems: ENOTDIR, not ENOENT.
    // Both must count as no file.
    std::vector<std::string> cases = {
        folder.path("missing.txt"), folder.path("missing-folder/note.txt"),
        folder.path("plain.txt/note.txt"),  // a file where a folder should be
    };
#ifndef _WIN32  // see testing::kNoSymbolicLinks
    ASSERT_EQ(::symlink(folder.path("gone.txt").c_str(), folder.path("dangling").c_str()), 0);
    cases.push_back(folder.path("dangling"));  // a link to nothing
#endif
    for (const auto& path : cases) {
        // Null has to come as a success: an error here would be a failure to look, not the absence
        // of a file.
        EXPECT_TRUE(Succeeds(file_stamp(path), nullptr)) << path;
    }
}

TEST(FileStamp, OtherFailuresAreWordedLikeReadFailures) {
    ScratchFolder folder;
    // A folder can be examined without trouble, yet it has no text to read, so the answer is the
    // one a read would give.
    EXPECT_TRUE(FailsWith(file_stamp(folder.root()), "Lecture impossible de " + folder.root() +
                                                         " : " + testing::os_text(EISDIR, 0)));

#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    const auto closed = folder.path("fermé");
    ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
    // The file has to be written before the folder loses its permissions.
    write_bytes(closed + "/note.txt", "secret");
    // Without search permission on the folder, even looking up the status of a file inside it is
    // refused.
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    // Permission bits do not stop root, hence the child process given drop_root. The answer comes
    // back as a string.
    const auto answer = testing::in_child_process(testing::drop_root, [&] {
        const Outcome stamp = file_stamp(closed + "/note.txt");
        // An unexpected success is dumped too, so that the comparison below shows it.
        return stamp.ok() ? stamp.value().dump() : stamp.error();
    });
    ::chmod(closed.c_str(), 0700);
    EXPECT_EQ(answer, "Lecture impossible de " + closed +
                          "/note.txt : permission refusée — Permission denied (os error 13)");
#endif
}

// A save given the stamp the page last saw writes only over that very file: any other state
// of the path (rewritten, touched, replaced, created, removed) writes nothing and answers
// what is there now.
TEST(SaveExpectingAStamp, WritesOnlyOverTheFileItExpects) {
    // Stamp passes the stamp taken before the change, NoFile a null one, and Nothing no
    // expectation at all.
    enum class Expect { Stamp, NoFile, Nothing };
    struct Case {
        const char* label;
        bool file_before;                                // the file exists when the stamp is taken
        std::function<void(const std::string&)> change;  // by another program, afterwards
        Expect expect;
        bool writes;
    };
    const auto none = [](const std::string&) {};
    const Case cases[] = {
        {"the same file", true, none, Expect::Stamp, true},
        {"rewritten with another size", true,
         [](const std::string& path) { write_bytes(path, "version 22\n"); }, Expect::Stamp, false},
        {"rewritten with the same size, another time", true,
         [](const std::string& path) {
             // Ten bytes like "version 1\n", so the size stays the same and the 200 ns set next
             // makes the difference.
             write_bytes(path, "version 2\n");
             set_times(path, 200);
         },
         Expect::Stamp, false},
        {"replaced by another file of the same size and times", true,
         [](const std::string& path) {
             write_bytes(path + ".new", "version 2\n");
             set_times(path + ".new", 100);
             std::filesystem::rename(path_from_utf8(path + ".new"), path_from_utf8(path));
         },
         Expect::Stamp, false},
        {"removed", true, [](const std::string& path) { std::remove(path.c_str()); }, Expect::Stamp,
         false},
        {"no file expected, none there", false, none, Expect::NoFile, true},
        {"no file expected, one created", false,
         [](const std::string& path) { write_bytes(path, "someone else\n"); }, Expect::NoFile,
         false},
        {"no file expected, the old one still there", true, none, Expect::NoFile, false},
        {"nothing expected, rewritten meanwhile", true,
         [](const std::string& path) { write_bytes(path, "version 22\n"); }, Expect::Nothing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so that no file left by one case is found by the next.
        ScratchFolder folder;
        const auto path = folder.path("note.txt");
        if (c.file_before) {
            write_bytes(path, "version 1\n");
            set_times(path, 100);
        }
        // Null is also what file_stamp answers for a missing file.
        const Json seen = c.file_before ? stamp_of(path) : Json(nullptr);
        c.change(path);
        // Taken after the change: a refused save must leave this content, or this absence, as it
        // is.
        const auto before = testing::exists_without_following(path)
                                ? std::optional(testing::read_bytes(path))
                                : std::nullopt;
        const Json now = file_stamp(path).value();

        // Two kinds of nothing: an optional holding a null Json demands that no file be there,
        // while an empty optional demands nothing and lets the save overwrite whatever it finds.
        const std::optional<Json> expected = c.expect == Expect::Stamp ? std::optional(seen)
                                             : c.expect == Expect::NoFile
                                                 ? std::optional(Json(nullptr))
                                                 : std::nullopt;
        const Outcome saved = save_text_file(path, "saved\n", Encoding::Utf8, expected);
        // A save that writes nothing because the file differs is still a success; its value tells
        // the two outcomes apart.
        ASSERT_TRUE(saved.ok()) << saved.error();
        if (c.writes) {
            EXPECT_EQ(testing::read_bytes(path), "saved\n");
            // The new stamp is returned, ready to be expected by the next save.
            EXPECT_EQ(saved.value(), Json({{"stamp", stamp_of(path)}}));
        } else {
            // For the removed file this is a null under "changed".
            EXPECT_EQ(saved.value(), Json({{"changed", now}}));
            EXPECT_EQ(testing::exists_without_following(path)
                          ? std::optional(testing::read_bytes(path))
                          : std::nullopt,
                      before);
            // Comparing content would miss a rewrite of the same bytes; the times in the stamp
            // would show it.
            EXPECT_EQ(file_stamp(path).value(), now) << "not even touched";
        }
    }
}

// Another program that writes while the save waits for its lock: the save looks once it
// holds the file, and leaves that program's text.
class WritesWhileTheSaveWaits : public FileSystem {
  public:
    explicit WritesWhileTheSaveWaits(std::string path) : path_(std::move(path)) {}
    // Writes before passing the call on, so the other program's text is in place by the time the
    // lock is granted.
    int flock(int fd, int operation) override {
        // The operation is a set of flags, so LOCK_EX is tested as a bit and may come with
        // LOCK_NB. written_ keeps a second lock request from writing again.
        if ((operation & LOCK_EX) != 0 && !written_) {
            written_ = true;
            write_bytes(path_, "their text\n");
        }
        return FileSystem::flock(fd, operation);
    }

  private:
    std::string path_;
    bool written_ = false;
};

TEST(SaveExpectingAStamp, LooksAtTheFileOnceItHoldsItsLock) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "version 1\n");
    const Json seen = stamp_of(path);
    WritesWhileTheSaveWaits other(path);
    // Called with null when there is no file, which is not what this save expects.
    const ExpectedFile expected = [&](const FileStatus* found) {
        // Qualified, because the stamp_of of these tests, which takes a path, hides the one that
        // takes a status.
        return found != nullptr && tessavin::stamp_of(*found) == seen;
    };
    // Called below save_text_file in order to pass in the file system that interferes. "their
    // text\n" has eleven bytes against ten, so the stamps differ even if the clock has not moved.
    const auto saved = write_file_in_place_if(path, "mine\n", expected, other);
    ASSERT_TRUE(saved.ok()) << saved.failure().reason;
    // The save succeeded as a call but holds the other alternative: it found a file it did not
    // expect.
    const auto* found = std::get_if<FoundOther>(&saved.value());
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->found.has_value());
    EXPECT_EQ(tessavin::stamp_of(*found->found), stamp_of(path));
    EXPECT_EQ(testing::read_bytes(path), "their text\n");
}

}  // namespace
}  // namespace tessavin
