/*
 * Checks that a window's size and maximised flag survive being written to a key file and read
 * back, and that a file without a usable size gives none at all. Each test gets its own scratch
 * folder and path, which starts without a file. A bad size discards everything, whereas a bad flag
 * only counts as false.
 */
#include "window_geometry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.hpp"

namespace tessavin::shell {
namespace {

class KeptGeometry : public ::testing::Test {
  protected:
    void write_text(const std::string& text) const { testing::write_bytes(path_, text); }

    testing::ScratchFolder folder_;
    // Must stay below folder_: members are initialised in the order they are declared.
    std::string path_ = folder_.path("window-geometry.ini");
};

TEST_F(KeptGeometry, ComesBackAsItWasWritten) {
    for (const auto geometry : {WindowGeometry{1300, 900, false}, WindowGeometry{640, 480, true}}) {
        ASSERT_TRUE(write_window_geometry(path_, geometry));
        EXPECT_EQ(read_window_geometry(path_), geometry);
    }
}

TEST_F(KeptGeometry, IsNoneWhenTheFileHoldsNoSizeTheWindowCouldHave) {
    EXPECT_EQ(read_window_geometry(path_), std::nullopt) << "no file yet";
    // Most cases spoil one value and leave the other valid. 639 is one below the 640 accepted
    // above, and 99999999999 exceeds an int's 2147483647.
    const struct {
        const char* label;
        const char* text;
    } cases[] = {
        {"not a key file", "\x01\x02 width=1200\n"},
        {"another group", "[fenêtre]\nwidth=1200\nheight=800\n"},
        {"no height", "[window]\nwidth=1200\n"},
        {"a width that is no number", "[window]\nwidth=large\nheight=800\n"},
        {"below the window's minimum", "[window]\nwidth=639\nheight=800\n"},
        {"negative", "[window]\nwidth=1200\nheight=-800\n"},
        {"beyond any screen", "[window]\nwidth=1200\nheight=99999\n"},
        {"past an int", "[window]\nwidth=99999999999\nheight=800\n"},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        write_text(text);
        EXPECT_EQ(read_window_geometry(path_), std::nullopt);
    }
}

TEST_F(KeptGeometry, ReadsAMissingOrUnreadableMaximisedFlagAsNotMaximised) {
    for (const char* text : {"[window]\nwidth=1200\nheight=800\n",
                             "[window]\nwidth=1200\nheight=800\nmaximized=peut-être\n"}) {
        SCOPED_TRACE(text);
        write_text(text);
        // The extra parentheses keep the macro from splitting its argument at the commas.
        EXPECT_EQ(read_window_geometry(path_), (WindowGeometry{1200, 800, false}));
    }
}

TEST_F(KeptGeometry, IsNotWrittenIntoAFolderThatIsNotThere) {
    EXPECT_FALSE(write_window_geometry(folder_.path("absent/g.ini"), {800, 600, false}));
}

}  // namespace
}  // namespace tessavin::shell
