// The stamp the page keeps of a file it read or wrote: any rewrite shows in it, a missing
// file is null, other failures are worded like read failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tessavin/commands.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::ScratchFolder;
using testing::Succeeds;
using testing::write_bytes;

constexpr time_t kSecond = 1'765'000'000;  // December 2025

// Sets both times of `path` to kSecond and `nanoseconds`.
void set_times(const std::string& path, long nanoseconds) {
    const struct timespec times[2] = {{kSecond, nanoseconds}, {kSecond, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

Json stamp_of(const std::string& path) {
    const Outcome stamp = file_stamp(path);
    EXPECT_TRUE(stamp.ok()) << stamp.error();
    return stamp.ok() ? stamp.value() : Json();
}

TEST(FileStamp, DescribesTheFileInExactDecimalStrings) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "bonjour\n");
    set_times(path, 123'456'789);
    FileStatus status{};
    ASSERT_EQ(stat_path(path, status), 0);

    const Json stamp = stamp_of(path);
    EXPECT_EQ(stamp["size"], 8);
    // Past 2^53: as a page number it would have lost its last digits.
#ifdef _WIN32
    EXPECT_EQ(stamp["modified"], "1765000000123456700");  // kept to 100 ns there
#else
    EXPECT_EQ(stamp["modified"], "1765000000123456789");
#endif
    EXPECT_EQ(stamp["inode"], std::to_string(status.st_ino));
    EXPECT_EQ(stamp["device"], std::to_string(status.st_dev));
    EXPECT_TRUE(stamp["changed"].is_string());
    EXPECT_EQ(stamp.size(), 5u);
}

TEST(FileStamp, ARewriteOfTheSameSizeWithinTheSameSecondIsSeen) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "version 1\n");
    set_times(path, 100);
    const Json before = stamp_of(path);

    write_bytes(path, "version 2\n");
    set_times(path, 200);
    const Json after = stamp_of(path);
    EXPECT_EQ(after["size"], before["size"]);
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

    write_bytes(replacement, "version 2\n");
    set_times(replacement, 100);
    std::filesystem::rename(path_from_utf8(replacement), path_from_utf8(path));
    const Json after = stamp_of(path);
    EXPECT_EQ(after["modified"], before["modified"]);
    EXPECT_NE(after["inode"], before["inode"]);
    EXPECT_NE(after, before);
}

TEST(FileStamp, AnUnchangedFileKeepsItsStamp) {
    ScratchFolder folder;
    const auto path = folder.path("note.txt");
    write_bytes(path, "texte\n");
    const Json first = stamp_of(path);
    EXPECT_EQ(testing::read_bytes(path), "texte\n");  // reading changes nothing
    EXPECT_EQ(stamp_of(path), first);
}

TEST(FileStamp, NoFileIsNull) {
    ScratchFolder folder;
    write_bytes(folder.path("plain.txt"), "x");
    std::vector<std::string> cases = {
        folder.path("missing.txt"), folder.path("missing-folder/note.txt"),
        folder.path("plain.txt/note.txt"),  // a file where a folder should be
    };
#ifndef _WIN32  // see testing::kNoSymbolicLinks
    ASSERT_EQ(::symlink(folder.path("gone.txt").c_str(), folder.path("dangling").c_str()), 0);
    cases.push_back(folder.path("dangling"));  // a link to nothing
#endif
    for (const auto& path : cases) {
        EXPECT_TRUE(Succeeds(file_stamp(path), nullptr)) << path;
    }
}

TEST(FileStamp, OtherFailuresAreWordedLikeReadFailures) {
    ScratchFolder folder;
    EXPECT_TRUE(FailsWith(file_stamp(folder.root()), "Lecture impossible de " + folder.root() +
                                                         " : " + testing::os_text(EISDIR, 0)));

#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    const auto closed = folder.path("fermé");
    ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
    write_bytes(closed + "/note.txt", "secret");
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    const auto answer = testing::in_child_process(testing::drop_root, [&] {
        const Outcome stamp = file_stamp(closed + "/note.txt");
        return stamp.ok() ? stamp.value().dump() : stamp.error();
    });
    ::chmod(closed.c_str(), 0700);
    EXPECT_EQ(answer,
              "Lecture impossible de " + closed + "/note.txt : Permission denied (os error 13)");
#endif
}

}  // namespace
}  // namespace tessavin
