// Which windows are open, told by their locks: two WindowLocks on one folder play two
// windows (a lock is per open file, so they see each other within one process too).
#include "tessavin/window_locks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace tessavin {
namespace {

using Ids = std::vector<std::string>;

// The fixture gives each test a scratch folder of its own but does not create "windows" in it, so
// a successful hold has to make that folder itself.
class WindowLocksTest : public ::testing::Test {
  protected:
    std::filesystem::path locks() const { return path_from_utf8(folder.path("windows")); }
    // Looks at the file rather than the lock, because the two can part ways: after a crash the
    // file is still there while held() no longer lists its id.
    bool has_file(const std::string& id) const {
        return testing::exists_without_following(folder.path("windows/" + id + ".lock"));
    }

    testing::ScratchFolder folder;
};

TEST(WindowIds, AreLowercaseLettersAndDigitsAroundOneHyphen) {
    struct Case {
        const char* id;
        bool valid;
    };
    // The two long ids mark the limit: 32 characters before the hyphen, 34 in all, pass, and one
    // more fails. Slashes, backslashes and dots must fail because the id becomes part of a file
    // name.
    for (const auto& c :
         {Case{"mbx3k2f1-4fzyyq0a", true}, Case{"a-b", true},
          Case{"0123456789abcdefghijklmnopqrstuv-w", true},
          Case{"0123456789abcdefghijklmnopqrstuvw-x", false}, Case{"a", false}, Case{"a-", false},
          Case{"-a", false}, Case{"a-b-c", false}, Case{"A-b", false}, Case{"a.b-c", false},
          Case{"../a-b", false}, Case{"a-b/c", false}, Case{"a-b\\c", false}, Case{"con", false},
          Case{"", false}, Case{"a-b\n", false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(is_window_id(c.id), c.valid);
    }
}

TEST_F(WindowLocksTest, AWindowIsHeldFromItsHoldUntilItCloses) {
    WindowLocks asking(locks());
    {
        WindowLocks open(locks());
        // Constructing a WindowLocks claims nothing; only hold() makes an id count as open.
        EXPECT_EQ(asking.held({"a1-b1"}), Ids{});
        ASSERT_TRUE(testing::Succeeds(open.hold("a1-b1"), nullptr));
        EXPECT_TRUE(testing::Succeeds(open.hold("a1-b1"), nullptr)) << "held already";
        // held() filters the list it is given, keeping its order and repeats: of these four, "c-d"
        // is not held and "../a1-b1" is no valid id, so both drop out without an error and "a1-b1"
        // comes back twice.
        EXPECT_EQ(asking.held({"c-d", "a1-b1", "../a1-b1", "a1-b1"}), (Ids{"a1-b1", "a1-b1"}));
        EXPECT_EQ(open.held({"a1-b1"}), Ids{"a1-b1"}) << "its own window is open too";
    }
    EXPECT_EQ(asking.held({"a1-b1"}), Ids{});
    EXPECT_FALSE(has_file("a1-b1")) << "a window closed takes its file along";
}

TEST_F(WindowLocksTest, HoldingAnotherIdOrLettingGoFreesTheOneBefore) {
    WindowLocks open(locks());
    WindowLocks asking(locks());
    ASSERT_TRUE(testing::Succeeds(open.hold("first-1"), nullptr));
    // No let_go() comes in between: one WindowLocks holds one id at a time, so a second hold
    // replaces the first.
    ASSERT_TRUE(testing::Succeeds(open.hold("again-2"), nullptr));
    EXPECT_EQ(asking.held({"first-1", "again-2"}), Ids{"again-2"});
    EXPECT_FALSE(has_file("first-1"));
    EXPECT_EQ(open.held_id(), "again-2");
    // held_id() tells only what this object holds, not what it sees others holding.
    EXPECT_EQ(asking.held_id(), "");

    open.let_go();  // its page is gone
    EXPECT_EQ(asking.held({"again-2"}), Ids{});
    EXPECT_EQ(open.held_id(), "");
    EXPECT_FALSE(has_file("again-2"));
}

TEST_F(WindowLocksTest, RefusesWhatIsNoWindowIdAndAFolderItCannotMake) {
    WindowLocks open(locks());
    EXPECT_TRUE(testing::FailsWith(open.hold("../escape"),
                                   "Fenêtre non signalée comme ouverte : identifiant de fenêtre "
                                   "invalide"));
    EXPECT_TRUE(testing::names_in(folder.root()).empty()) << "nothing made";

    testing::write_bytes(folder.path("plain"), "a file, not a folder");
    // A folder cannot be made below a plain file, whatever the user's rights, so this fails even
    // for root, where a folder without write permission would not.
    WindowLocks below_a_file(path_from_utf8(folder.path("plain")) / "windows");
    const auto refused = below_a_file.hold("a-b");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("Fenêtre non signalée comme ouverte : "))
        << refused.error();
}

#ifndef _WIN32
TEST_F(WindowLocksTest, AWindowThatEndsWithoutClosingIsGoneAtOnceAndItsFileSweptLater) {
    // The child ends without closing anything, as a crash or a kill would.
    const auto seen_open = testing::in_child_process(
        [] {},
        [this] {
            // Never deleted on purpose: a destructor run would release the lock and remove the
            // file, which is the orderly close this test must avoid.
            auto* crashing = new WindowLocks(locks());
            if (!crashing->hold("crashed-1").ok()) return std::string("not held");
            // A second WindowLocks in the child proves that the lock was really taken, so the
            // empty answer after the child's end means it was released, not that it never existed.
            return WindowLocks(locks()).held({"crashed-1"}).empty() ? std::string("not seen")
                                                                    : std::string("seen");
        });
    EXPECT_EQ(seen_open, "seen");
    ASSERT_TRUE(has_file("crashed-1"));

    WindowLocks next(locks());
    EXPECT_EQ(next.held({"crashed-1"}), Ids{});
    ASSERT_TRUE(testing::Succeeds(next.hold("next-2"), nullptr));
    EXPECT_FALSE(has_file("crashed-1")) << "a window that starts removes the files of those gone";
    EXPECT_TRUE(has_file("next-2"));
}
#endif

}  // namespace
}  // namespace tessavin
