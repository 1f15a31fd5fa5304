// The history of saved files: what it keeps, what it drops, and a store that stays readable
// whatever stops it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"
#include "tessavin/version_store.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::names_in;
using testing::read_bytes;
using testing::ScratchFolder;
using testing::write_bytes;

// Times in these tests are whole milliseconds: 3,600,000 make an hour, and 24 of those hours make
// kDay.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kNow = 1'800'000'000'000;  // an instant in 2027

// The order of the list is kept, so comparing the result with a literal vector checks both which
// versions stayed and their order, oldest first.
std::vector<std::int64_t> times_of(const std::vector<Version>& versions) {
    std::vector<std::int64_t> times;
    for (const auto& version : versions) times.push_back(version.time);
    return times;
}

// The names of the stored objects, each followed by a space. An id has 64 characters and ".br" and
// the space add 4, so the length of the result divided by 68 is the number of objects. With the
// error code passed in, a store without an objects folder gives an empty string instead of an
// exception.
std::string objects_in(const std::string& root) {
    std::string names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(path_from_utf8(root) / "objects", error)) {
        if (entry.is_regular_file()) names += utf8_of(entry.path().filename()) + " ";
    }
    return names;
}

// Ages are counted back from kNow. Ages of 3 days 5 hours and 3 days 2 hours share day 3, so only
// the younger stays. Past 30 days, 50 and 49 days both fall in week 7 (days 49 to 55) and 49
// stays, while 44 is alone in week 6. 29 and 28 days are still under the one-a-day rule, so both
// stay.
TEST(VersionRetention, KeepsTheLastDayWholeThenOneADayThenOneAWeek) {
    struct Case {
        const char* label;
        std::vector<std::int64_t> ages;  // of each version, oldest first
        std::vector<std::int64_t> kept;
    };
    const Case cases[] = {
        {"all of the last day", {23 * kHour, 2 * kHour, 1}, {23 * kHour, 2 * kHour, 1}},
        {"the newest of a day past the first",
         {3 * kDay + 5 * kHour, 3 * kDay + 2 * kHour, kDay + 1, 5},
         {3 * kDay + 2 * kHour, kDay + 1, 5}},
        {"the newest of a week past 30 days",
         {50 * kDay, 49 * kDay, 44 * kDay, 29 * kDay, 28 * kDay},
         {49 * kDay, 44 * kDay, 29 * kDay, 28 * kDay}},
        {"nothing from nothing", {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // Ages are turned into instants in the order of the table. Subtracting them from kNow puts
        // the largest age first, which gives the oldest-first list that retained() is handed here.
        std::vector<Version> versions;
        for (const auto age : test.ages) versions.push_back({"id", kNow - age, 10, 5});
        std::vector<std::int64_t> expected;
        for (const auto age : test.kept) expected.push_back(kNow - age);
        EXPECT_EQ(times_of(retained(versions, kNow, {})), expected);
    }
}

TEST(VersionRetention, AFileOverTheBigSizeKeepsOnlyItsNewestVersions) {
    // A budget of 1,000,000, a big size of 100 and 3 versions kept past that size. The small
    // numbers let five versions show the rule.
    const HistoryLimits limits{1'000'000, 100, 3};
    std::vector<Version> versions;
    // The five versions are 5 to 1 milliseconds old, all within the last day, so the thinning by
    // age drops none of them and only the size rule can.
    for (int at = 0; at < 5; ++at) versions.push_back({"id", kNow - 5 + at, 50, 5});
    EXPECT_EQ(retained(versions, kNow, limits).size(), 5u) << "under the size: all kept";
    // Only the newest version passes 100, yet the older ones of 50 are thinned as well: one
    // version over the size is enough here, and the two oldest, kNow - 5 and kNow - 4, go.
    versions.back().size = 101;
    EXPECT_EQ(times_of(retained(versions, kNow, limits)),
              (std::vector<std::int64_t>{kNow - 3, kNow - 2, kNow - 1}));
}

// Follows two texts shared between two files through keep, list, read and forget. An object
// belongs to the store and not to one file, so it may go only when no file's list names it.
TEST(VersionStore, KeepsEachTextOnceAndReadsEveryVersionBack) {
    ScratchFolder scratch;
    VersionStore store(scratch.path("history"));
    const std::string one = "première version\n";
    const std::string two(100'000, 'x');
    ASSERT_TRUE(store.keep("/home/a.txt", one, kNow - 3).ok());
    ASSERT_TRUE(store.keep("/home/a.txt", two, kNow - 2).ok());
    ASSERT_TRUE(store.keep("/home/a.txt", two, kNow - 1).ok()) << "the newest again: no new row";
    ASSERT_TRUE(store.keep("/home/b.txt", one, kNow).ok()) << "another file, the same text";

    // The list comes oldest first, and the repeated text leaves the time of its first keep, kNow -
    // 2, as it was.
    const auto versions = store.list("/home/a.txt");
    ASSERT_TRUE(versions.ok());
    ASSERT_EQ(times_of(versions.value()), (std::vector<std::int64_t>{kNow - 3, kNow - 2}));
    EXPECT_EQ(versions.value()[1].size, two.size());
    EXPECT_LT(versions.value()[1].stored, 1000u) << "compressed";
    EXPECT_EQ(store.read("/home/a.txt", versions.value()[0].id).value(), one);
    EXPECT_EQ(store.read("/home/a.txt", versions.value()[1].id).value(), two);
    // The id is taken from the list of a.txt and still opens b.txt's version: the same text has
    // the same id under both names.
    EXPECT_EQ(store.read("/home/b.txt", versions.value()[0].id).value(), one);
    EXPECT_EQ(objects_in(scratch.path("history")).size(), 2 * (64 + 4)) << "two objects";
    EXPECT_EQ(store.list("/home/never-saved.txt").value().size(), 0u);
    EXPECT_FALSE(store.read("/home/b.txt", versions.value()[1].id).ok())
        << "a version of another file is not this one's";

    // Forgetting a.txt takes the object of 100,000 characters with it, since no other file names
    // it. That leaves one object, 68 characters in the listing.
    ASSERT_TRUE(store.forget("/home/a.txt").ok());
    EXPECT_EQ(store.list("/home/a.txt").value().size(), 0u);
    EXPECT_EQ(store.read("/home/b.txt", versions.value()[0].id).value(), one)
        << "the shared text stays for the file that still names it";
    EXPECT_EQ(objects_in(scratch.path("history")).size(), 64u + 4u);
}

// The two files' versions alternate in time, so going by age across files drops one from each:
// kNow - 4 from /a, then kNow - 3 from /b. Working through one file at a time would leave other
// lists.
TEST(VersionStore, PastTheBudgetTheOldestVersionsOfAllFilesGoFirst) {
    ScratchFolder scratch;
    // Random-looking texts barely compress: each object is about its size.
    auto text = [](int seed) {
        std::string bytes;
        // Unsigned arithmetic wraps by definition, so a seed gives the same text in each run.
        // Different seeds give different texts, hence separate objects.
        unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
        for (int at = 0; at < 4000; ++at) {
            state = state * 1103515245u + 12345u;
            // The letter comes from the bits above the lowest 16, because the low bits of such a
            // generator repeat after a short period and would make the text easy to compress.
            bytes += static_cast<char>('a' + (state >> 16) % 26);
        }
        return bytes;
    };
    // One of 26 letters carries about 4.7 bits, so 4,000 of them need some 2,350 bytes even when
    // compressed. Two such objects fit in the budget of 5,000 and three cannot.
    VersionStore store(scratch.path("history"), HistoryLimits{5'000, 50'000'000, 3});
    ASSERT_TRUE(store.keep("/a", text(1), kNow - 4).ok());
    ASSERT_TRUE(store.keep("/b", text(2), kNow - 3).ok());
    ASSERT_TRUE(store.keep("/a", text(3), kNow - 2).ok());
    ASSERT_TRUE(store.keep("/b", text(4), kNow - 1).ok());
    EXPECT_EQ(times_of(store.list("/a").value()), (std::vector<std::int64_t>{kNow - 2}));
    EXPECT_EQ(times_of(store.list("/b").value()), (std::vector<std::int64_t>{kNow - 1}));
    EXPECT_EQ(objects_in(scratch.path("history")).size(), 2 * (64u + 4u));
}

// The budget is lowered in two steps on a store that already holds versions, then read back from
// the folder as a later run would do it. Setting a budget has to drop versions at once, without
// waiting for the next keep.
TEST(VersionStore, ABudgetSetLowerDropsTheOldestVersionsAndStaysTheStores) {
    ScratchFolder scratch;
    const auto root = scratch.path("history");
    VersionStore store(root);
    std::string texts[3];
    for (int at = 0; at < 3; ++at) {
        // Each text has its own letter, broken up by a digit at every seventh place, so the three
        // texts differ and make three objects.
        texts[at] = std::string(4000, static_cast<char>('a' + at));
        for (std::size_t i = 0; i < texts[at].size(); i += 7)
            texts[at][i] = static_cast<char>('0' + i % 10);
        ASSERT_TRUE(store.keep("/a", texts[at], kNow - 3 + at).ok());
    }
    ASSERT_TRUE(store.keep("/b", texts[2], kNow).ok()) << "the same text: one object";
    const auto versions = store.list("/a").value();
    // Only /a's versions are added up, although /b lists one too. The sum still equals used(),
    // because an object named by two files is counted once.
    std::uint64_t all = 0;
    for (const auto& version : versions) all += version.stored;
    EXPECT_EQ(store.used().value(), all);
    EXPECT_EQ(limits_of(root).budget, HistoryLimits{}.budget) << "none set yet";

    const auto newest = versions.back().stored;
    // One byte less than what is used is enough to force a drop, and removing the oldest version
    // alone brings the store back under it.
    ASSERT_TRUE(store.set_budget(all - 1).ok());
    EXPECT_EQ(times_of(store.list("/a").value()), (std::vector<std::int64_t>{kNow - 2, kNow - 1}));
    // This leaves room for exactly one object, the third text. Both files name it, so /b keeps its
    // version at no further cost.
    ASSERT_TRUE(store.set_budget(newest).ok());
    EXPECT_EQ(times_of(store.list("/a").value()), (std::vector<std::int64_t>{kNow - 1}));
    EXPECT_EQ(store.list("/b").value().size(), 1u);
    EXPECT_EQ(store.used().value(), newest);

    EXPECT_EQ(limits_of(root).budget, newest) << "read back by the next program";
    // The limits come from the folder and not from the defaults. Built with the defaults, this
    // store would not hold the next keep to the lowered budget.
    VersionStore next(root, limits_of(root));
    ASSERT_TRUE(next.keep("/a", texts[0], kNow + 1).ok());
    EXPECT_LE(next.used().value(), newest) << "the next text stays within it too";
}

#ifndef _WIN32  // Windows names are Unicode
// A name that is not UTF-8 is kept in its index as a file: URL (JSON holds only Unicode text),
// and the budget, which reads every index, finds it again as the same bytes.
TEST(VersionStore, ANameThatIsNotUtf8KeepsItsHistory) {
    ScratchFolder scratch;
    VersionStore store(scratch.path("history"), HistoryLimits{1'000'000, 50'000'000, 3});
    // The byte E9 is é in Latin-1 and is not valid UTF-8 before a dot. The UTF-8 spelling used
    // further down is the two bytes C3 A9, so the two names differ as bytes.
    const std::string latin = "/notes/caf\xe9.txt";
    ASSERT_TRUE(store.keep(latin, "un", kNow - 2).ok());
    ASSERT_TRUE(store.keep(latin, "deux", kNow - 1).ok());
    // Keeping a version of another file makes the store go over the Latin-1 name's index as well.
    // The list that follows shows that its history came through unchanged.
    ASSERT_TRUE(store.keep("/notes/autre.txt", "trois", kNow).ok());
    const auto versions = store.list(latin);
    ASSERT_TRUE(versions.ok());
    ASSERT_EQ(times_of(versions.value()), (std::vector<std::int64_t>{kNow - 2, kNow - 1}));
    EXPECT_EQ(store.read(latin, versions.value()[0].id).value(), "un");
    EXPECT_EQ(store.list("/notes/caf\xc3\xa9.txt").value().size(), 0u)
        << "the UTF-8 spelling of the name is another file";
}
#endif

// The carried version is older than the one the new name already has, so it has to be merged in by
// time: "un" is listed before "deux" although it arrived after it.
TEST(VersionStore, SavedUnderANewNameTheHistoryFollows) {
    ScratchFolder scratch;
    VersionStore store(scratch.path("history"));
    ASSERT_TRUE(store.keep("/old.txt", "un", kNow - 2).ok());
    ASSERT_TRUE(store.keep("/new.txt", "deux", kNow - 1).ok());
    ASSERT_TRUE(store.carry("/old.txt", "/new.txt", kNow).ok());
    ASSERT_TRUE(store.carry("/old.txt", "/new.txt", kNow).ok()) << "twice: nothing doubled";
    EXPECT_EQ(times_of(store.list("/new.txt").value()),
              (std::vector<std::int64_t>{kNow - 2, kNow - 1}));
    EXPECT_EQ(store.list("/old.txt").value().size(), 1u) << "the old file keeps its own";
}

// Damages an object first, then the indexes. A damaged object fails only its own read, while a
// damaged index is renamed out of the way and its file's history begins again empty.
TEST(VersionStore, ADamagedIndexOrObjectIsToldAndNeverStopsTheNextText) {
    ScratchFolder scratch;
    const auto root = scratch.path("history");
    VersionStore store(root);
    ASSERT_TRUE(store.keep("/a.txt", "un", kNow - 2).ok());
    ASSERT_TRUE(store.keep("/b.txt", "deux", kNow - 2).ok());
    const auto versions = store.list("/b.txt").value();
    const auto id = versions[0].id;

    // An object changed on disk: refused by its hash or its stream, never answered as text.
    const auto object = root + "/objects/" + id.substr(0, 2) + "/" + id + ".br";
    // The good stream is put back after the check, so that the failed read of /b.txt at the end
    // can come only from its index.
    const auto stream = read_bytes(object);
    write_bytes(object, "not brotli");
    EXPECT_FALSE(store.read("/b.txt", id).ok());
    write_bytes(object, stream);
    ASSERT_EQ(store.read("/b.txt", id).value(), "deux");

    // Every index gets JSON that breaks off before its closing brace and has a number where the
    // path should be.
    for (const auto& name : names_in(root + "/files")) {
        write_bytes(root + "/files/" + name, "{\"path\": 3");
    }
    EXPECT_EQ(store.list("/a.txt").value().size(), 0u) << "set aside: the history starts again";
    ASSERT_TRUE(store.keep("/a.txt", "trois", kNow - 1).ok());
    EXPECT_EQ(store.list("/a.txt").value().size(), 1u);
    bool set_aside = false;
    for (const auto& name : names_in(root + "/files")) set_aside |= name.ends_with(".damaged");
    EXPECT_TRUE(set_aside);
    // The object is whole again on disk, but no list names it any more, and read() answers only
    // for an id that the given file lists.
    EXPECT_EQ(store.read("/b.txt", id).ok(), false) << "b's index was damaged too";
}

#ifndef _WIN32
// The real system, killed at the n-th call that changes something on disk.
class KillAt : public FileSystem {
  public:
    // Calls are counted from 1. When nth is larger than the number of counted calls, no kill
    // happens, and the loops below use that to know when to stop.
    explicit KillAt(int nth) : nth_(nth) {}
    ssize_t write(int fd, const void* bytes, std::size_t size) override {
        // Half of the bytes reach the file before the kill, as when a write is cut short: of 3,001
        // bytes, 1,500 are written.
        if (due()) {
            FileSystem::write(fd, bytes, size / 2);
            ::raise(SIGKILL);
        }
        return FileSystem::write(fd, bytes, size);
    }
    // SIGKILL cannot be caught, so raise() does not come back. The kill stands in place of the
    // call: a counted fsync, rename or unlink has not taken effect when the process dies.
    int fsync(int fd) override { return due() ? ::raise(SIGKILL) : FileSystem::fsync(fd); }
    int renameat2(int folder, const char* from, const char* to, unsigned flags) override {
        return due() ? ::raise(SIGKILL) : FileSystem::renameat2(folder, from, to, flags);
    }
    int unlinkat(int folder, const char* name) override {
        return due() ? ::raise(SIGKILL) : FileSystem::unlinkat(folder, name);
    }

  private:
    // One counter serves the four overridden calls together, so nth picks a point in their
    // combined order. Calls that are not overridden, such as opening a file, do not move it.
    bool due() { return ++count_ == nth_; }
    int nth_;
    int count_ = 0;
};

// Runs the same changes again and again, with the kill one call later each time, until a child
// gets through them alive. After each kill a new store on the same folder must read back what it
// lists.
TEST(VersionStore, AKillAtAnyCallLeavesEveryVersionReadable) {
    const HistoryLimits small{6'000, 50'000'000, 3};  // the third text passes the budget
    const std::string texts[] = {std::string(3000, 'a') + "1", std::string(3000, 'b') + "2",
                                 std::string(3000, 'c') + "3"};
    bool finished = false;
    for (int nth = 1; !finished && nth < 200; ++nth) {
        SCOPED_TRACE("killed at call " + std::to_string(nth));
        ScratchFolder scratch;
        const auto root = scratch.path("history");
        {
            // The starting history is made with the real system and outside the child, so the kill
            // can only hit the changes under test. /f and /g share the first text, which makes
            // forgetting /g leave an object that /f may still need.
            VersionStore store(root, small);
            ASSERT_TRUE(store.keep("/f", texts[0], kNow - 3).ok());
            ASSERT_TRUE(store.keep("/f", texts[1], kNow - 2).ok());
            ASSERT_TRUE(store.keep("/g", texts[0], kNow - 2).ok());
        }
        testing::ChildProcess child([] {},
                                    [&] {
                                        KillAt system(nth);
                                        VersionStore store(root, small, system);
                                        // The results are dropped on purpose: most runs die before
                                        // returning, and what counts is the state left on disk.
                                        static_cast<void>(store.keep("/f", texts[2], kNow - 1));
                                        static_cast<void>(store.forget("/g"));
                                        return std::string();
                                    });
        const int status = child.status();
        // A child that was not ended by SIGKILL made fewer than nth counted calls, so each earlier
        // point has been tried and the loop can end.
        finished = !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        VersionStore store(root, small);
        for (const auto* path : {"/f", "/g"}) {
            const auto versions = store.list(path);
            ASSERT_TRUE(versions.ok()) << versions.failure().reason;
            // Which versions are listed depends on where the kill fell, so their number is left
            // open. The rule is that a listed version can be read.
            for (const auto& version : versions.value()) {
                const auto bytes = store.read(path, version.id);
                ASSERT_TRUE(bytes.ok()) << path << ": " << bytes.failure().reason;
            }
        }
        // This keep comes before the look at the folder, because temporary files of the killed
        // process are to be gone after the next change, not straight after the kill.
        ASSERT_TRUE(store.keep("/f", "after", kNow).ok()) << "the next change goes on";
        for (const auto& name : names_in(root + "/files")) {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left over: " << name;
            EXPECT_FALSE(name.ends_with(".damaged")) << "a whole index was taken for damaged";
        }
    }
    // Without this, a child killed in each of the 199 rounds would let the test pass without ever
    // reaching the end of the work.
    EXPECT_TRUE(finished) << "the keep never ran to its end";
}

// The save's side: its backup moved into the store's pending area, then taken up.
TEST(VersionStore, AKillAtAnyCallOfASaveAndItsPendingTextLeavesTheFileRightAndTheVersionListed) {
    // The old text has 5,001 bytes and the new one 5, so a half-written file matches neither.
    const std::string old_text = std::string(5000, 'o') + "\n";
    const std::string new_text = "neuf\n";
    bool finished = false;
    for (int nth = 1; !finished && nth < 200; ++nth) {
        SCOPED_TRACE("killed at call " + std::to_string(nth));
        ScratchFolder scratch;
        const auto root = scratch.path("history");
        const auto file = scratch.path("notes.txt");
        write_bytes(file, old_text);
        testing::ChildProcess child(
            [] {},
            [&] {
                KillAt system(nth);
                VersionStore store(root, {}, system);
                Replaced replaced;
                // The save calls this with the path of its backup. Returning true means that the
                // store has taken the backup over, and the version is filed under the path of the
                // saved file, not of the backup.
                replaced.take_backup = [&](const std::string& backup, std::string_view) {
                    return store.take_backup(backup, file, kNow);
                };
                static_cast<void>(
                    write_file_in_place_if(file, new_text, nullptr, system, &replaced));
                // The second half of the work: the save only leaves the backup in the pending
                // area, and this turns it into an ordinary version. The kill can fall in either
                // half.
                static_cast<void>(store.take_up_pending());
                return std::string(replaced.taken ? "taken" : "");
            });
        const int status = child.status();
        finished = !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        if (finished) {
            EXPECT_EQ(child.answer(), "taken") << "the backup was moved, not copied";
        }

        // The file is read before anything else because reading is what restores it from a backup
        // left by a killed save. The last loop of the round checks that no such backup remains.
        const auto now_held = read_utf8_file(file);
        ASSERT_TRUE(now_held.ok()) << now_held.failure().reason;
        ASSERT_TRUE(now_held.value() == old_text || now_held.value() == new_text)
            << "a torn file: " << now_held.value().size() << " bytes";
        VersionStore store(root);
        // The list is taken before take_up_pending() runs here, so a replaced text still waiting
        // in the pending area has to show in it too.
        const auto versions = store.list(file);
        ASSERT_TRUE(versions.ok()) << versions.failure().reason;
        // If the old text is still in place, nothing was replaced for good and no version is
        // required.
        if (now_held.value() == new_text) {
            ASSERT_EQ(versions.value().size(), 1u) << "the replaced text is listed";
            EXPECT_EQ(store.read(file, versions.value()[0].id).value(), old_text);
        }
        ASSERT_TRUE(store.take_up_pending().ok());
        // A kill early in the save can come before the pending folder exists, and names are
        // compared only when it does.
        if (std::filesystem::exists(path_from_utf8(root + "/pending"))) {
            EXPECT_EQ(names_in(root + "/pending"), std::vector<std::string>{}) << "left over";
        }
        for (const auto& name : names_in(scratch.root())) {
            EXPECT_FALSE(name.ends_with(".tessavin-backup")) << "the read repaired the file";
        }
    }
    EXPECT_TRUE(finished) << "the save never ran to its end";
}

TEST(VersionStore, TwoProgramsTakingUpTheSamePendingTextsKeepEachOnce) {
    ScratchFolder scratch;
    const auto root = scratch.path("history");
    constexpr int kTexts = 12;
    {
        VersionStore store(root);
        for (int at = 0; at < kTexts; ++at) {
            const auto backup = scratch.path("backup-" + std::to_string(at));
            write_bytes(backup, "texte " + std::to_string(at) + "\n");
            // Each call moves one backup into the pending area, with times from kNow - 12 to kNow
            // - 1 in the order of the numbers.
            ASSERT_TRUE(store.take_backup(backup, "/notes.txt", kNow - kTexts + at));
        }
    }
    // An empty answer means success, otherwise it is the reason for the failure, so the checks
    // below print what went wrong in the child.
    const auto take_up = [&] {
        const auto taken = VersionStore(root).take_up_pending();
        return taken.ok() ? std::string() : taken.failure().reason;
    };
    // Both children are made before either answer is asked for, so that their work on the pending
    // area can overlap.
    testing::ChildProcess one([] {}, take_up);
    testing::ChildProcess other([] {}, take_up);
    EXPECT_EQ(one.answer(), "");
    EXPECT_EQ(other.answer(), "");
    VersionStore store(root);
    const auto versions = store.list("/notes.txt").value();
    // Twelve and not more: a text seen by both processes must end as one version.
    ASSERT_EQ(versions.size(), static_cast<std::size_t>(kTexts));
    for (int at = 0; at < kTexts; ++at) {
        EXPECT_EQ(store.read("/notes.txt", versions[at].id).value(),
                  "texte " + std::to_string(at) + "\n")
            << "in the order they were saved";
    }
    EXPECT_EQ(names_in(root + "/pending"), std::vector<std::string>{});
}

// A store on another file system than the file: the rename cannot move the backup.
class OtherFileSystem : public FileSystem {
  public:
    // The move of the backup names its files from the current folder (AT_FDCWD) and fails with
    // EXDEV, as a rename between two file systems does. Renames relative to an open folder go
    // through.
    int renameat2(int folder, const char* from, const char* to, unsigned flags) override {
        if (folder == AT_FDCWD) {
            errno = EXDEV;
            return -1;
        }
        return FileSystem::renameat2(folder, from, to, flags);
    }
};

TEST(VersionStore, AStoreTheBackupCannotBeMovedIntoGetsTheReplacedTextFromTheSave) {
    ScratchFolder scratch;
    const auto file = scratch.path("notes.txt");
    write_bytes(file, "ancien\n");
    OtherFileSystem system;
    VersionStore store(scratch.path("history"), {}, system);
    Replaced replaced;
    replaced.take_backup = [&](const std::string& backup, std::string_view) {
        return store.take_backup(backup, file, kNow);
    };
    // The save succeeds although the store could not take the backup. It hands the old text back
    // in memory instead, and the backup file is gone from the folder.
    ASSERT_TRUE(write_file_in_place_if(file, "neuf\n", nullptr, system, &replaced).ok());
    EXPECT_FALSE(replaced.taken);
    EXPECT_EQ(replaced.text, "ancien\n") << "for the caller to keep at once";
    EXPECT_EQ(names_in(scratch.root()), (std::vector<std::string>{"history", "notes.txt"}));
    EXPECT_EQ(names_in(scratch.path("history/pending")), std::vector<std::string>{})
        << "its note went with the failed move";
}
#endif

// Null removes the variable. On Windows an empty value does that, as _putenv_s has no separate
// call for it.
void set_data_home(const char* value) {
#ifdef _WIN32
    _putenv_s("XDG_DATA_HOME", value ? value : "");
#else
    value ? ::setenv("XDG_DATA_HOME", value, 1) : ::unsetenv("XDG_DATA_HOME");
#endif
}

// The save's side: the replaced text is kept in the user's store, never beside the file.
TEST(SavedFileHistory, EachSaveKeepsTheTextItReplacedOutsideTheFilesFolder) {
    ScratchFolder scratch;
    const auto data = scratch.path("data");
    const auto folder = scratch.path("notes");
    std::filesystem::create_directories(path_from_utf8(folder));
    const auto file = folder + "/a.txt";
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once the variable
    // is changed.
    const std::optional<std::string> restore =
        saved_data ? std::optional<std::string>(saved_data) : std::nullopt;
    set_data_home(data.c_str());

    // The first save replaces nothing, and the next ones replace "un", "deux" and "deux". The
    // repeated text adds no row, so two versions are expected.
    for (const auto* text : {"un\n", "deux\n", "deux\n", "trois\n"}) {
        ASSERT_TRUE(save_text_file(file, text, Encoding::Utf8).ok());
    }
    ASSERT_TRUE(save_text_file(scratch.path("b.txt"), "é", Encoding::Iso8859_1).ok());
    // The last argument names the file this text came from, so a.txt's history is carried over to
    // b.txt. The "é" being replaced becomes a version as well, which makes three.
    ASSERT_TRUE(
        save_text_file(scratch.path("b.txt"), "x", Encoding::Utf8, std::nullopt, file).ok());

    const auto listed = list_versions(file);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 2u) << listed.value().dump();
    // Here index 0 is the newest version, the reverse of VersionStore::list.
    EXPECT_EQ(read_version(file, listed.value()[0]["id"], std::nullopt).value()["text"], "deux\n")
        << "newest first";
    EXPECT_EQ(read_version(file, listed.value()[1]["id"], std::nullopt).value()["text"], "un\n");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.txt"});

    const auto carried = list_versions(scratch.path("b.txt")).value();
    ASSERT_EQ(carried.size(), 3u) << "a's two, and b's Latin-1 text: " << carried.dump();
    const auto latin = read_version(scratch.path("b.txt"), carried[0]["id"], std::nullopt);
    ASSERT_TRUE(latin.ok());
    EXPECT_EQ(latin.value()["text"], "é") << "read as opening the file would";

    // A text the page drops is kept as the file would hold it; the newest again, or none, is not.
    ASSERT_TRUE(keep_version(scratch.path("b.txt"), "dropped é", Encoding::Iso8859_1).ok());
    ASSERT_TRUE(keep_version(scratch.path("b.txt"), "dropped é", Encoding::Iso8859_1).ok());
    ASSERT_TRUE(keep_version(scratch.path("b.txt"), "", Encoding::Utf8).ok());
    const auto kept = list_versions(scratch.path("b.txt")).value();
    // Three keeps add a single version: the second repeats the newest text and the third is empty.
    ASSERT_EQ(kept.size(), 4u) << kept.dump();
    // Nine characters take nine bytes in Latin-1; UTF-8 would need ten, as é takes two.
    EXPECT_EQ(kept[0]["size"], 9) << "in Latin-1, as a save writes it";
    EXPECT_EQ(
        read_version(scratch.path("b.txt"), kept[0]["id"], Encoding::Iso8859_1).value()["text"],
        "dropped é");
    EXPECT_FALSE(keep_version(file, "\xff", Encoding::Utf8).ok());

    EXPECT_TRUE(forget_versions(file).ok());
    EXPECT_EQ(list_versions(file).value().size(), 0u);

    const auto size = history_size();
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size.value()["budget"], 300'000'000) << size.value().dump();
    EXPECT_GT(size.value()["used"], 0) << "b's versions";
    // A budget under the minimum is refused with a message, and the next call shows that a larger
    // one is accepted without changing what is used.
    EXPECT_TRUE(FailsWith(set_history_budget(1'000'000),
                          "Historique inaccessible : une taille de 1 Mo est trop petite (10 Mo "
                          "au moins)"));
    const auto set = set_history_budget(1'000'000'000);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set.value(), (Json{{"used", size.value()["used"]}, {"budget", 1'000'000'000}}));
    EXPECT_EQ(history_size().value()["budget"], 1'000'000'000);

    // A store that cannot be written never fails the save.
    write_bytes(scratch.path("blocked"), "");
    set_data_home(scratch.path("blocked").c_str());
    EXPECT_TRUE(save_text_file(file, "quatre\n", Encoding::Utf8).ok());
    EXPECT_EQ(read_bytes(file), "quatre\n");
    // Where the store cannot be (a file stands in its way), nothing was kept: listing it fails
    // (POSIX: not a folder) or finds no history (Windows: no such path).
    const auto blocked = list_versions(file);
    EXPECT_TRUE(!blocked.ok() || blocked.value().empty());

    set_data_home(restore ? restore->c_str() : nullptr);
}

}  // namespace
}  // namespace tessavin
