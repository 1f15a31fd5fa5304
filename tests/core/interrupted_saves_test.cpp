// Saves stopped or failed at chosen system calls, and saves racing each other, in
// child processes: the file always ends whole, old or new, at once or after the
// next read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

#ifndef _WIN32
using testing::ChildProcess;
#endif
using testing::exists_without_following;
using testing::inode_of;
using testing::names_in;
using testing::read_bytes;
using testing::ScratchFolder;
using testing::write_bytes;

#ifdef _WIN32
// Without fork, a kill is an exception thrown at the kill point and caught by the test:
// no call of the save runs after it, and unwinding closes its handles (letting go of its
// locks) as the end of a killed process does. What is on disk is what a kill leaves.
struct Killed {};
#endif

// Runs `body` (a save or a read with faults), in a child process where there is fork;
// true when it was killed at a fault.
bool killed_while(const std::function<void()>& body) {
#ifdef _WIN32
    try {
        body();
    } catch (const Killed&) {
        return true;
    }
    return false;
#else
    // The first function is the child's set-up, which has nothing to do here. The empty string
    // only fills the place of an answer, since the way the child ends decides the result.
    testing::ChildProcess child([] {},
                                [&] {
                                    body();
                                    return std::string();
                                });
    // Nothing but SIGKILL counts: a child that finished its body, or died of another signal such
    // as a segmentation fault, gives false, so a caller that expects a kill sees its assertion
    // fail.
    const int status = child.status();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#endif
}

// The kinds under which FaultyFileSystem counts calls. Write stands for both write and pwrite,
// which share one count: after one of each, the next of either is number 3.
enum class Call { Write, Sync, Truncate, Rename, Link, Unlink, Lock };

// One planned event. A hook wins over an error, because due() runs it and then reports no fault;
// without a hook, error 0 kills and another value is what errno will hold when the call returns
// -1.
struct Fault {
    Call call;
    int nth;                                 // 1: the first call of that kind in the save
    int error = 0;                           // 0: the process is killed there
    std::function<void()> before = nullptr;  // run first, then the real call goes on
};

// The real system, except at the chosen calls. A write that fails or is killed
// first writes half its bytes, as one cut short by a full disk or a crash does.
class FaultyFileSystem : public FileSystem {
  public:
    // Counting starts at zero with the object and goes on for its whole life, so a test makes a
    // new one for each save or read; a second operation on the same object would carry on from the
    // first one's numbers.
    explicit FaultyFileSystem(std::vector<Fault> faults) : faults_(std::move(faults)) {}

    // With a fault due on 300 KiB, the real call is asked for 150 KiB, then the caller gets -1 or
    // the process ends. The caller learns nothing of the bytes already written.
    ssize_t write(int fd, const void* bytes, std::size_t size) override {
        if (const auto* fault = due(Call::Write)) {
            FileSystem::write(fd, bytes, size / 2);
            return fail(*fault);
        }
        return FileSystem::write(fd, bytes, size);
    }
    // The half goes to the offset the caller gave, so it lands where the start of the whole write
    // would have.
    ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) override {
        if (const auto* fault = due(Call::Write)) {
            FileSystem::pwrite(fd, bytes, size / 2, offset);
            return fail(*fault);
        }
        return FileSystem::pwrite(fd, bytes, size, offset);
    }
    // A due fault takes the place of the real sync, so a kill at Sync 1 means the bytes were
    // written but not yet synced. The overrides below leave out the failing call in the same way.
    int fsync(int fd) override {
        const auto* fault = due(Call::Sync);
        return fault ? fail(*fault) : FileSystem::fsync(fd);
    }
    int ftruncate(int fd, off_t size) override {
        const auto* fault = due(Call::Truncate);
        return fault ? fail(*fault) : FileSystem::ftruncate(fd, size);
    }
    int flock(int fd, int operation) override {
        const auto* fault = due(Call::Lock);
        return fault ? fail(*fault) : FileSystem::flock(fd, operation);
    }
    // After a hook due() answers null, so the real rename follows with its flags unchanged. That
    // lets a test put a file in the way at the last moment before the name is taken.
    int renameat2(int folder, const char* from, const char* to, unsigned flags) override {
        const auto* fault = due(Call::Rename);
        return fault ? fail(*fault) : FileSystem::renameat2(folder, from, to, flags);
    }
    int linkat(int folder, const char* from, const char* to) override {
        const auto* fault = due(Call::Link);
        return fault ? fail(*fault) : FileSystem::linkat(folder, from, to);
    }
    int unlinkat(int folder, const char* name) override {
        const auto* fault = due(Call::Unlink);
        return fault ? fail(*fault) : FileSystem::unlinkat(folder, name);
    }

  private:
    // The fault due at this call, if any; a hook runs and lets the call go on.
    const Fault* due(Call call) {
        // A kind not seen yet starts at 0 in the map, so its first call is number 1, as Fault::nth
        // counts. Calls without a fault are counted too.
        const int count = ++counts_[call];
        // The first match in the list wins. The pointer returned stays good because faults_ is not
        // changed after construction.
        for (const auto& fault : faults_) {
            if (fault.call == call && fault.nth == count) {
                if (fault.before) {
                    fault.before();
                    return nullptr;
                }
                return &fault;
            }
        }
        return nullptr;
    }
    static int fail(const Fault& fault) {
        // SIGKILL can be neither caught nor ignored: no destructor or clean-up of the save runs
        // after it, and the lines below serve the error case alone.
        if (fault.error == 0) {
#ifdef _WIN32
            throw Killed{};
#else
            ::raise(SIGKILL);
#endif
        }
        errno = fault.error;
        return -1;
    }

    std::vector<Fault> faults_;
    std::map<Call, int> counts_;
};

// Numbered lines, so that a file made of two texts shows where one stops.
std::string numbered_lines(std::string_view word, std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += std::string(word) + " line " + std::to_string(line) + "\n";
    }
    text.resize(size);
    return text;
}

// Longer than kNew and half as long as kLonger. Half a rewrite with kNew puts 100 KiB of new text
// before 200 KiB of old.
const std::string kOld = numbered_lines("old", 300 * 1024);
const std::string kNew = numbered_lines("new", 200 * 1024);  // shorter: the old tail shows
// Half of it covers all of the old text: half a restore still leaves a torn file.
const std::string kLonger = numbered_lines("new", 600 * 1024);

// A save in a child process, with faults; true when the child was killed.
bool killed_while_saving(const std::string& path, const std::string& content,
                         std::vector<Fault> faults) {
    // The save's own result is dropped: a save that returns, with success or with an error, counts
    // as not killed. The faults are moved inside the body, which runs once.
    return killed_while([&] {
        FaultyFileSystem system(std::move(faults));
        static_cast<void>(write_file_in_place(path, content, system));
    });
}

// The names in a folder that end with `suffix`.
std::vector<std::string> names_ending_with(const std::string& folder, std::string_view suffix) {
    // Searching by suffix finds a backup whose name was shortened, which a test could not look up
    // by adding the suffix to the whole file name.
    std::vector<std::string> found;
    for (const auto& name : names_in(folder)) {
        if (name.ends_with(suffix)) {
            found.push_back(name);
        }
    }
    return found;
}

// Comparing with an empty list, rather than testing for emptiness, makes a failed check print the
// names left behind.
const std::vector<std::string> kNone;

// What the path holds after the kill and the next read; Absent is for a new file that had not yet
// got its name.
enum class Ends { Old, New, Absent };

TEST(InterruptedSave, AKilledSaveLeavesOneWholeTextAfterTheNextRead) {
    // The name is built to an exact size: 200 letters, 25 characters of 2 bytes and a 5-byte
    // ending make 255. The backup's prefix and suffix cannot be added without cutting.
    std::string long_name(200, 'n');
    for (int i = 0; i < 25; ++i) {
        long_name += "\xC3\xA9";  // é: the backup's name is cut between two characters
    }
    long_name += ".text";  // 255 bytes, the most a name may hold
    struct Case {
        const char* label;
        // True when kOld is at the path before the save; otherwise the save makes a new file.
        bool exists;
        std::vector<Fault> faults;
        Ends ends;
        bool torn;  // the file is neither text until the read repairs it
        // A pointer, so the cases share the large texts instead of holding copies of them.
        const std::string* content = &kNew;
        std::string name = "notes.txt";
    };
    // Over an existing file the cases follow the save's order: copy written, synced, named, folder
    // synced, file rewritten, cut, synced, copy removed, removal synced. Old is expected until the
    // copy is gone, even once the new text is complete. A new file has no copy: its rename
    // decides. In the failed-write case 300 KiB of new text covers the old, and half a restore
    // puts back 150 KiB, so the file is still torn; with kNew that half would have covered the 100
    // KiB written.
    const Case cases[] = {
        {"before the lock", true, {{Call::Lock, 1}}, Ends::Old, false},
        {"while the old text is copied", true, {{Call::Write, 1}}, Ends::Old, false},
        {"before the copy is synced", true, {{Call::Sync, 1}}, Ends::Old, false},
        {"before the copy gets its name", true, {{Call::Rename, 1}}, Ends::Old, false},
        {"before the folder is synced", true, {{Call::Sync, 2}}, Ends::Old, false},
        {"half way through the rewrite", true, {{Call::Write, 2}}, Ends::Old, true},
        {"before the file is cut to size", true, {{Call::Truncate, 1}}, Ends::Old, true},
        {"before the file is synced", true, {{Call::Sync, 3}}, Ends::Old, false},
        {"before the copy is removed", true, {{Call::Unlink, 2}}, Ends::Old, false},
        {"before the removal is synced", true, {{Call::Sync, 4}}, Ends::New, false},
        {"restoring after a write failed half way",
         true,
         {{Call::Write, 2, ENOSPC}, {Call::Write, 3}},
         Ends::Old,
         true,
         &kLonger},
        {"restoring after the sync failed",
         true,
         {{Call::Sync, 3, EIO}, {Call::Write, 3}},
         Ends::Old,
         true},
        {"a name at the length limit, half way through the rewrite",
         true,
         {{Call::Write, 2}},
         Ends::Old,
         true,
         &kNew,
         long_name},
        {"new file: while it is written", false, {{Call::Write, 1}}, Ends::Absent, false},
        {"new file: before it is synced", false, {{Call::Sync, 1}}, Ends::Absent, false},
        {"new file: before it gets its name", false, {{Call::Rename, 1}}, Ends::Absent, false},
        {"new file: before the folder is synced", false, {{Call::Sync, 2}}, Ends::New, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        const auto path = folder.path(c.name);
        decltype(FileStatus::st_ino) inode = 0;
        if (c.exists) {
            // The inode number is noted so the test can tell a file rewritten in place from one
            // replaced by a rename.
            write_bytes(path, kOld);
            inode = inode_of(path);
        }

        // Guards the fault numbers themselves: if the save made fewer calls of a kind than a case
        // counts on, the child would end normally and the rest would prove nothing.
        ASSERT_TRUE(killed_while_saving(path, *c.content, c.faults))
            << "the kill point was not reached";

        // Looked at before the read below, which mends the file and removes the backup. Raw bytes
        // are read here so that the look itself repairs nothing.
        if (c.torn) {
            const auto on_disk = read_bytes(path);
            EXPECT_TRUE(on_disk != kOld && on_disk != *c.content)
                << "the fault did not tear the file";
            EXPECT_EQ(names_ending_with(folder.root(), ".tessavin-backup").size(), 1u);
        }
        if (c.ends == Ends::Absent) {
            EXPECT_FALSE(exists_without_following(path));
        } else {
            // This read runs in the test's own process with the real system, as a program started
            // after the crash would.
            const auto read = read_utf8_file(path);
            ASSERT_TRUE(read.ok()) << read.failure().reason;
            EXPECT_TRUE(read.value() == (c.ends == Ends::Old ? kOld : *c.content))
                << "read " << read.value().size() << " bytes";
            // The right text in the answer is not enough: the file itself must have been put back,
            // or a program reading it directly would still find it torn.
            EXPECT_EQ(read_bytes(path), read.value()) << "repaired on disk";
            if (c.exists) {
                EXPECT_EQ(inode_of(path), inode);
            }
            EXPECT_EQ(names_ending_with(folder.root(), ".tessavin-backup"), kNone)
                << "after the read";
        }

        // What a killed save leaves must not hinder the next one. Five bytes over a text of at
        // least 200 KiB, where there is one, also show that the file is cut to its new size.
        EXPECT_TRUE(write_file_in_place(path, "third").ok()) << "the next save";
        EXPECT_EQ(read_bytes(path), "third");
        EXPECT_EQ(names_ending_with(folder.root(), ".tessavin-backup"), kNone);
        EXPECT_EQ(names_ending_with(folder.root(), ".tessavin-partial"), kNone)
            << "the next save clears a partial copy";
    }
}

TEST(InterruptedSave, ARepairCutShortIsRepairedAgain) {
    struct Case {
        const char* label;
        // The operation that meets the torn file; it must use the system it is given, or the fault
        // would not reach it.
        std::function<void(const std::string& path, FileSystem& system)> repair;
    };
    // A save mends the file before its own work, so both kinds of call go through a repair. The
    // save is killed there, and its text does not reach the file.
    const Case cases[] = {
        {"by a read", [](const std::string& path,
                         FileSystem& system) { static_cast<void>(read_utf8_file(path, system)); }},
        {"by a save",
         [](const std::string& path, FileSystem& system) {
             static_cast<void>(write_file_in_place(path, "never saved", system));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        const auto path = folder.path("notes.txt");
        write_bytes(path, kOld);
        // Leaves 300 KiB of new text, which covers the old text whole, with the old text in the
        // backup alone.
        ASSERT_TRUE(killed_while_saving(path, kLonger, {{Call::Write, 2}}));

        // A new system counts from 1 again, so the repair's first write is the one cut: 150 KiB of
        // old text over 300 KiB of new.
        ASSERT_TRUE(killed_while([&] {
            FaultyFileSystem system({{Call::Write, 1}});  // the repair's own write
            c.repair(path, system);
        }));
        EXPECT_NE(read_bytes(path), kOld) << "the repair was cut short";

        // Passes only if the interrupted repair left its backup in place, so the backup may not be
        // removed before the repair is complete.
        const auto read = read_utf8_file(path);
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(read.value() == kOld);
        EXPECT_EQ(names_ending_with(folder.root(), ".tessavin-backup"), kNone);
    }
}

#ifndef _WIN32
// A file-size limit in a child process: the rewrite really fails with EFBIG.
void limit_file_size(rlim_t limit) {
    // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write return an error
    // that the save can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are set alike. They hold for the process that sets them, so the function
    // is run as a child's set-up and the test's own process keeps writing freely.
    const rlimit file_size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &file_size);
}
#endif
constexpr const char* kNoFileSizeLimit =
    "needs a file-size limit (RLIMIT_FSIZE) in a child process, which only Linux has";

TEST(InterruptedSave, AFailedRestoreIsReportedAndTheBackupKeptForTheNextRead) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileSizeLimit;
#else
    ScratchFolder folder;
    const auto path = folder.path("limited.txt");
    // Far under the 64 KiB limit set below, so that the backup can be written while the limit
    // holds.
    const std::string old_content = "the old content, which must survive\n";
    write_bytes(path, old_content);
    const auto inode = inode_of(path);

    // The rewrite of 256 KiB stops at 64 KiB, then the restore fails at its cut. Two different
    // errors, EFBIG and EIO, show in the message which step each came from.
    const auto answer = testing::in_child_process(
        [] { limit_file_size(64 * 1024); },
        [&] {
            FaultyFileSystem system({{Call::Truncate, 1, EIO}});  // the restore's
            const auto saved = write_file_in_place(path, std::string(256 * 1024, 'n'), system);
            return saved.ok() ? std::string("saved") : saved.failure().reason;
        });

    // The message gives the resolved path, so the expected one is resolved too, in case the
    // scratch folder is reached through a link.
    const auto backup =
        std::filesystem::canonical(folder.root()).string() + "/.limited.txt.tessavin-backup";
    EXPECT_EQ(answer,
              "fichier trop volumineux — File too large (os error 27) ; l’ancien contenu n’a pas "
              "pu être remis "
              "(erreur d’entrée-sortie — Input/output error (os error 5)), il est gardé dans " +
                  backup);
    EXPECT_EQ(read_bytes(backup), old_content);
    EXPECT_NE(read_bytes(path), old_content);

    // No fault and no limit here: this read finds the backup, puts the text back in the same inode
    // and removes the backup.
    EXPECT_TRUE(testing::Succeeds(read_text_file(path), old_content));
    EXPECT_EQ(inode_of(path), inode);
    EXPECT_FALSE(exists_without_following(backup));
#endif
}

TEST(InterruptedSave, ASaveAfterACrashStartsFromTheRepairedText) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileSizeLimit;
#else
    ScratchFolder folder;
    const auto path = folder.path("notes.txt");
    const auto old_content = numbered_lines("old", 20 * 1024);
    write_bytes(path, old_content);
    // Half of the 10 KiB rewrite leaves 5 KiB of new text before 15 KiB of old, and a backup of
    // the whole old text.
    ASSERT_TRUE(killed_while_saving(path, numbered_lines("new", 10 * 1024), {{Call::Write, 2}}));

    // This save fails: what it puts back is the repaired text, not the torn one.
    const auto answer = testing::in_child_process(
        [] { limit_file_size(64 * 1024); },
        [&] {
            const auto saved = write_file_in_place(path, std::string(256 * 1024, 'n'));
            return saved.ok() ? std::string("saved") : saved.failure().reason;
        });

    // One error and no second part: the restore worked, as 20 KiB fit under the limit.
    EXPECT_EQ(answer, "fichier trop volumineux — File too large (os error 27)");
    EXPECT_TRUE(read_bytes(path) == old_content);
    EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"notes.txt"});
#endif
}

TEST(InterruptedSave, ABackupThisUserDidNotMakeIsLeftAlone) {
    struct Case {
        const char* label;
        // Puts something at the backup's name; `other` is the file that a link points to.
        std::function<void(const std::string& backup, const std::string& other)> make;
    };
    const Case cases[] = {
        {"a second link to another file",
         [](const std::string& backup, const std::string& other) {
             // This is a regular file of the same user; what sets it apart is its second name. An
             // ASSERT in such a function ends the function, not the test.
             ASSERT_EQ(::link(other.c_str(), backup.c_str()), 0);
         }},
        {"a folder", [](const std::string& backup,
                        const std::string&) { ASSERT_EQ(::mkdir(backup.c_str(), 0700), 0); }},
    };
    // Copied to a vector so that the kinds some systems lack can be added at run time.
    std::vector<Case> all(std::begin(cases), std::end(cases));
#ifndef _WIN32  // Windows has no named pipes in folders, no owner numbers, see kNoSymbolicLinks
    all.push_back({"a symbolic link", [](const std::string& backup, const std::string& other) {
                       ASSERT_EQ(::symlink(other.c_str(), backup.c_str()), 0);
                   }});
    all.push_back({"a pipe", [](const std::string& backup, const std::string&) {
                       // A plain open of a pipe for reading waits for a writer, so a read that
                       // opened it that way would hang here.
                       ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
                   }});
    if (::geteuid() == 0) {  // only root can give a file away
        all.push_back({"a file of another user", [](const std::string& backup, const std::string&) {
                           write_bytes(backup, "planted");
                           ASSERT_EQ(::chown(backup.c_str(), 65534, 65534), 0);
                       }});
    }
#endif
    for (const auto& c : all) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        const auto path = folder.path("notes.txt");
        const auto other = folder.path("other.txt");
        const auto backup = folder.path(".notes.txt.tessavin-backup");
        write_bytes(path, "mine");
        write_bytes(other, "other");
        c.make(backup, other);

        // Taken for a backup, the planted item would have changed what this read returns. It must
        // also stay in place, and the file behind a link must keep its text.
        EXPECT_TRUE(testing::Succeeds(read_text_file(path), "mine"));
        EXPECT_EQ(read_bytes(other), "other");
        EXPECT_TRUE(exists_without_following(backup));
    }
}

TEST(InterruptedSave, ANewFileTakesItsNameWithoutReplacingAnything) {
    ScratchFolder folder;
    const auto path = folder.path("new.txt");
    struct Case {
        const char* label;
        std::vector<Fault> faults;
    };
    // The first error rules out the exclusive rename, so the save turns to a hard link; with that
    // refused as well, a second rename, which has no fault, does the work.
    const Case cases[] = {
        {"no exclusive rename: a hard link", {{Call::Rename, 1, EINVAL}}},
        {"no hard links either: a rename after a last look",
         {{Call::Rename, 1, EINVAL}, {Call::Link, 1, EPERM}}},
    };
    // Both cases use one folder, so the file is removed first to make the save a new one; the
    // first time there is nothing to remove, and that is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(path.c_str());
        FaultyFileSystem system(c.faults);
        EXPECT_TRUE(write_file_in_place(path, "whole", system).ok());
        EXPECT_EQ(read_bytes(path), "whole");
        EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"new.txt"});
    }

    SCOPED_TRACE("a file that appears meanwhile is saved over in place");
    ::unlink(path.c_str());
    decltype(FileStatus::st_ino) appeared = 0;
    // Error 0 does not kill here, because the hook comes first. The file appears after the save
    // took the path for a new one, so the real rename finds the name taken.
    FaultyFileSystem system({{Call::Rename, 1, 0, [&] {
                                  write_bytes(path, "someone else's text, longer");
                                  appeared = inode_of(path);
                              }}});
    EXPECT_TRUE(write_file_in_place(path, "whole", system).ok());
    EXPECT_EQ(read_bytes(path), "whole");
    // The same inode shows that the other program's file was rewritten, from 27 bytes to 5, and
    // not replaced.
    EXPECT_EQ(inode_of(path), appeared);
    EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"new.txt"});
}

#ifndef _WIN32
// Children that wait until the parent lets them all go at once.
class StartingLine {
  public:
    StartingLine() {
        if (::pipe(ends_) != 0) {
            ADD_FAILURE() << "pipe failed";
        }
    }
    // Lets go children that still wait; after an earlier open() it does nothing.
    ~StartingLine() { open(); }
    // In a child: returns when the parent opens the line.
    std::function<void()> wait() const {
        // Runs in the child, on its own copy of the pipe ends. The child must close its write end
        // first, or that copy would keep the pipe open and its read would wait for ever.
        return [this] {
            ::close(ends_[1]);
            char ignored;
            // No byte is sent: the read returns 0 once the last write end is closed, siblings'
            // copies included. A child thus cannot leave before the others have reached this
            // point.
            while (::read(ends_[0], &ignored, 1) > 0) {
            }
        };
    }
    void open() {
        // -1 marks a line already opened or a pipe that was not made, so a second close cannot hit
        // a descriptor reused meanwhile.
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ::close(ends_[0]);
            ends_[1] = -1;
        }
    }

  private:
    int ends_[2] = {-1, -1};
};

#endif

// Runs the bodies at once and answers what each returned: in child processes where there is
// fork; on Windows in threads, whose handles lock one another as processes' handles do.
std::vector<std::string> run_at_once(const std::vector<std::function<std::string()>>& bodies) {
    std::vector<std::string> answers;
#ifdef _WIN32
    // Opens when as many threads have arrived as there are bodies.
    std::latch start(static_cast<std::ptrdiff_t>(bodies.size()));
    std::vector<std::future<std::string>> running;
    for (const auto& body : bodies) {
        // std::launch::async is needed: a deferred body would first run at get(), and the latch
        // would wait for threads that do not exist.
        running.push_back(std::async(std::launch::async, [&start, &body] {
            start.arrive_and_wait();
            return body();
        }));
    }
    // Collected in the order of the bodies, whichever ends first, so callers can match answers by
    // index.
    for (auto& one : running) {
        answers.push_back(one.get());
    }
#else
    StartingLine start;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (const auto& body : bodies) {
        children.push_back(std::make_unique<ChildProcess>(start.wait(), body));
    }
    // Comes after the last child is made and before the first answer is awaited; asking earlier
    // would wait for a child that is itself waiting.
    start.open();
    for (auto& child : children) {
        answers.push_back(child->answer());
    }
#endif
    return answers;
}

TEST(ConcurrentSaves, TwoProcessesSavingOneFileLeaveOneWholeText) {
    // The sizes are 2 MiB, 1 MiB and, for the old text, 1.5 MiB: one save lengthens the old file
    // and the other shortens it, so a missing cut or a leftover tail would show.
    const auto long_text = numbered_lines("long", 2 << 20);
    const auto short_text = numbered_lines("short", 1 << 20);
    const auto old_text = numbered_lines("old", 3 << 19);
    for (int round = 0; round < 6; ++round) {
        // Rounds 0, 2 and 4 save over a file; 1, 3 and 5 race to create it.
        const bool exists = round % 2 == 0;
        SCOPED_TRACE(std::string(exists ? "over a file" : "a new file") + ", round " +
                     std::to_string(round));
        ScratchFolder folder;
        const auto path = folder.path("shared.txt");
        if (exists) {
            write_bytes(path, old_text);
        }
        // The body returned refers to the text without copying it, so it must be given a text that
        // lives until run_at_once returns.
        const auto save = [&](const std::string& text) {
            return [&] {
                const auto saved = write_file_in_place(path, text);
                return saved.ok() ? std::string("saved") : saved.failure().reason;
            };
        };
        // The third body reads while the two saves run. It names the text it saw, since an answer
        // of megabytes would be of no use in a failure message.
        const auto answers = run_at_once({save(long_text), save(short_text), [&] {
                                              const auto read = read_utf8_file(path);
                                              if (!read.ok()) {
                                                  return read.failure().reason;
                                              }
                                              const auto& text = read.value();
                                              return std::string(text == long_text    ? "long"
                                                                 : text == short_text ? "short"
                                                                 : text == old_text   ? "old"
                                                                                      : "a mix");
                                          }});

        EXPECT_EQ(answers[0], "saved");
        EXPECT_EQ(answers[1], "saved");
        // The reader may come before, between or after the saves, and in a new-file round may find
        // no file and answer an error; a mixture of texts is what is ruled out.
        EXPECT_NE(answers[2], "a mix");
        const auto result = read_bytes(path);
        // Which save ends last is left open, so either text is right.
        EXPECT_TRUE(result == long_text || result == short_text)
            << "a text of " << result.size() << " bytes";
        EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"shared.txt"});
    }
}

}  // namespace
}  // namespace tessavin
