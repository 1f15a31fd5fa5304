// The launch-argument rule and the one-time hand-over of the launch file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::Succeeds;

// The program's arguments and the path a launch rule makes of them.
struct ArgumentsCase {
    const char* label;
    // Includes the program's own name at index 0, as main gets it; the rule looks at index 1.
    std::vector<std::string> args;
    // Nothing when the rule does not accept the argument.
    std::optional<std::string> expected;
};

TEST(LaunchRule, KeepsTheFirstArgumentOnlyWhenItNamesARegularFile) {
    testing::ScratchFolder folder;
    testing::write_bytes(folder.path("notes.txt"), "text");
    testing::write_bytes(folder.path("empty.txt"), "");
    // Its name looks like an option, to show that being a file decides and not the leading dashes.
    testing::write_bytes(folder.path("--help"), "an option-like file name");
    ASSERT_EQ(::mkdir(folder.path("folder").c_str(), 0755), 0);
#ifndef _WIN32  // Windows names are Unicode; its symbolic links need a privilege (wine has none)
    // The lone byte E9 is not valid UTF-8, so this name cannot be kept as typed in a Unicode text.
    testing::write_bytes(folder.path("caf\xE9.txt"), "a name that is not Unicode");
    ASSERT_EQ(::symlink("notes.txt", folder.path("link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink("folder", folder.path("link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("missing.txt", folder.path("dangling").c_str()), 0);
#endif
    // Relative arguments are looked up from the current folder, so the process must stand in the
    // scratch folder while the rule runs.
    testing::ScopedCurrentFolder inside(folder.root());

    // Accepted names come back as typed, untidy or not, and a link keeps its own name. The
    // exception is a relative name that is not Unicode, which comes back absolute. An argument
    // that is refused does not make the rule look at the next one, and a missing file gives
    // nothing here; the test below has a rule of its own for it.
    const ArgumentsCase cases[] = {
        {"no argument", {"notepad"}, std::nullopt},
        {"no arguments at all", {}, std::nullopt},
        {"relative file kept as typed", {"notepad", "notes.txt"}, "notes.txt"},
        {"untidy relative path kept as typed",
         {"notepad", "./folder/../notes.txt"},
         "./folder/../notes.txt"},
        {"absolute file", {"notepad", folder.path("notes.txt")}, folder.path("notes.txt")},
        {"empty file", {"notepad", "empty.txt"}, "empty.txt"},
        {"only the first of two files", {"notepad", "empty.txt", "notes.txt"}, "empty.txt"},
#ifndef _WIN32
        {"link to a file keeps the link's text", {"notepad", "link-to-file"}, "link-to-file"},
        {"link to a folder", {"notepad", "link-to-folder"}, std::nullopt},
        {"dangling link", {"notepad", "dangling"}, std::nullopt},
#endif
        {"folder", {"notepad", "folder"}, std::nullopt},
        {"missing file", {"notepad", "missing.txt"}, std::nullopt},
        {"option-like text", {"notepad", "--version"}, std::nullopt},
        {"option-like name of a file", {"notepad", "--help"}, "--help"},
        {"empty argument", {"notepad", ""}, std::nullopt},
#ifndef _WIN32
        {"name that is not Unicode, made absolute",
         {"notepad", "caf\xE9.txt"},
         folder.path("caf\xE9.txt")},
        {"absolute name that is not Unicode",
         {"notepad", folder.path("caf\xE9.txt")},
         folder.path("caf\xE9.txt")},
        {"missing name that is not Unicode", {"notepad", "gone\xE9.txt"}, std::nullopt},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(launch_path_from_args(c.args), c.expected);
    }
}

TEST(LaunchRule, NamesAFileToCreateOnlyWhereNothingIs) {
    testing::ScratchFolder folder;
    testing::write_bytes(folder.path("notes.txt"), "text");
#ifndef _WIN32
    // The link itself occupies the name although its target is missing, so "nothing there" must be
    // judged without following links.
    ASSERT_EQ(::symlink("missing.txt", folder.path("dangling").c_str()), 0);
#endif
    testing::ScopedCurrentFolder inside(folder.root());
    // As the system joins the current folder and a relative name.
    const auto here = [](std::string_view name) {
        // Uses current_path() and not the scratch folder's own spelling, as the two can differ
        // where the temporary folder is reached through a link.
        return utf8_of(std::filesystem::current_path() / path_from_utf8(name));
    };

    // Unlike a file that exists, a new name is made absolute, so a later change of folder cannot
    // move it. A missing parent folder does not matter, but a name below a regular file is
    // refused. The NUL case gives its length of 3, or the string would end after "a".
    const ArgumentsCase cases[] = {
        {"no argument", {"notepad"}, std::nullopt},
        {"a new name, made absolute", {"notepad", "nouveau.txt"}, here("nouveau.txt")},
        {"an absolute new name", {"notepad", folder.path("neuf.txt")}, folder.path("neuf.txt")},
        {"in a folder not there either",
         {"notepad", "absent/nouveau.txt"},
         here("absent/nouveau.txt")},
        {"a file that is there", {"notepad", "notes.txt"}, std::nullopt},
#ifndef _WIN32  // Windows says a name under a file is not found, as any other
        {"under a file, where nothing can be", {"notepad", "notes.txt/nouveau.txt"}, std::nullopt},
#endif
        {"an empty argument", {"notepad", ""}, std::nullopt},
        {"a NUL byte", {"notepad", std::string("a\0b", 3)}, std::nullopt},
#ifndef _WIN32
        {"a symbolic link to nowhere", {"notepad", "dangling"}, std::nullopt},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(missing_launch_path_from_args(c.args), c.expected);
        // The two rules must exclude each other: a launch argument is either a file to open or one
        // to create. Cases with no expected path are left out, as the other rule may accept them,
        // as it does notes.txt.
        if (c.expected) {
            EXPECT_EQ(launch_path_from_args(c.args), std::nullopt) << "never both";
        }
    }
}

TEST(OpenFromArg, HandsTheLaunchFileOverOnceWhateverTheFirstCallGave) {
    testing::ScratchFolder folder;
    // The é takes two bytes and the line ends with CR LF, to show that the content comes back
    // without any line-end change.
    testing::write_bytes(folder.path("notes.txt"), "caf\xC3\xA9\r\n");
    testing::write_bytes(folder.path("empty.txt"), "");
    // The same word in Latin-1, where é is the single byte E9; read as UTF-8 it must fail and not
    // be altered.
    testing::write_bytes(folder.path("latin.txt"), "caf\xE9");
    testing::ScopedCurrentFolder inside(folder.root());

    struct Case {
        const char* label;
        std::optional<std::string> launch_path;
        // Compared when first_error is empty; JSON null means that there is no file to open.
        Json first_answer;
        std::string first_error;  // empty: the first call succeeds
    };
    // Two cases give null without an error: no launch file, and a name that JSON text cannot
    // carry. A file deleted or unreadable gives an error that names it.
    const Case cases[] = {
        {"no launch file", std::nullopt, nullptr, ""},
        {"text file, path as typed", "notes.txt",
         Json{{"path", "notes.txt"}, {"content", "caf\xC3\xA9\r\n"}}, ""},
        {"empty file", "empty.txt", Json{{"path", "empty.txt"}, {"content", ""}}, ""},
        {"deleted since start-up", "deleted.txt", nullptr,
         "Lecture impossible de deleted.txt : " + testing::os_text(ENOENT, 2)},
        {"Latin-1 text", "latin.txt", nullptr,
         "Lecture impossible de latin.txt : stream did not contain valid UTF-8"},
#ifndef _WIN32
        {"name that is not UTF-8, which this answer cannot name", "/tmp/caf\xE9.txt", nullptr, ""},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new state for each case, because the first call uses up the launch file that the state
        // holds.
        AppState state(c.launch_path);
        const auto first = open_from_arg(state);
        if (c.first_error.empty()) {
            EXPECT_TRUE(Succeeds(first, c.first_answer));
        } else {
            EXPECT_TRUE(FailsWith(first, c.first_error));
        }
        // Checked after failures too: an error also uses up the launch file, so a page that loads
        // again does not get it a second time.
        EXPECT_TRUE(Succeeds(open_from_arg(state), nullptr)) << "the second call";
    }
}

}  // namespace
}  // namespace tessavin
