// associate_files in a scratch HOME, with a recording stand-in for
// update-desktop-database on PATH.
#include "tessavin/associations.hpp"

#ifndef _WIN32
#include <glib.h>
#endif
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tessavin/app_state.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/own_commands.hpp"
#include "tessavin/text.hpp"
#include "tessavin/window_locks.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::read_bytes;
using testing::Succeeds;
using testing::write_bytes;

// Spelled out by hand instead of taken from the program's list, so a type dropped, added or moved
// there fails the comparison. The same 17 types stand in the same order in kExpectedBlock.
const std::string kExpectedMimeLine =
    "MimeType=text/txt;text/csv;text/tsv;text/ini;text/md;text/log;text/json;text/html;text/css;"
    "text/js;text/plain;text/markdown;application/json;text/tab-separated-values;text/x-log;"
    "application/javascript;text/javascript;\n";

// The leading line feed belongs to the block: it ends a last line that had no line feed, leaves a
// blank line after one that had, and opens the file when the list was empty.
const std::string kExpectedBlock =
    "\n[Default Applications]\n"
    "text/txt=tessavin-notepad.desktop\n"
    "text/csv=tessavin-notepad.desktop\n"
    "text/tsv=tessavin-notepad.desktop\n"
    "text/ini=tessavin-notepad.desktop\n"
    "text/md=tessavin-notepad.desktop\n"
    "text/log=tessavin-notepad.desktop\n"
    "text/json=tessavin-notepad.desktop\n"
    "text/html=tessavin-notepad.desktop\n"
    "text/css=tessavin-notepad.desktop\n"
    "text/js=tessavin-notepad.desktop\n"
    "text/plain=tessavin-notepad.desktop\n"
    "text/markdown=tessavin-notepad.desktop\n"
    "application/json=tessavin-notepad.desktop\n"
    "text/tab-separated-values=tessavin-notepad.desktop\n"
    "text/x-log=tessavin-notepad.desktop\n"
    "application/javascript=tessavin-notepad.desktop\n"
    "text/javascript=tessavin-notepad.desktop\n";

// Executable paths that need quoting or escaping in an Exec line.
const std::vector<std::string> kTrickyExecutables = {
    "/usr/bin/tessavin-notepad",
    "tessavin-notepad",
    "/opt/My Apps/tessavin-notepad",
    "/home/o'brien/bin/notepad",
    "/tmp/say \"hi\"/notepad",
    "/tmp/back\\slash/notepad",
    "/tmp/$HOME/notepad",
    "/tmp/`id`/notepad",
    "/tmp/100%/notepad",
    "/tmp/%f/notepad",
    "/tmp/a;b&c|d<e>f/notepad",
    "/tmp/(x)#y*?~/notepad",
    "/tmp/tab\there/notepad",
    "/tmp/caf\xC3\xA9 \xE2\x80\x94 notes/notepad",
};

// Compares the value as it stands in the file, escapes included; launched_program below checks the
// way back.
TEST(DesktopEntry, QuotesTheExecutableOnlyWhenItMust) {
    struct Case {
        std::string executable;
        std::string exec_value;
    };
    // Two layers of escaping add up. Inside the quotes a double quote, backslash, dollar or
    // backquote gets a backslash, then the key file's string rules double each backslash. So one
    // backslash in the path becomes four in the value, and $ becomes two backslashes and $. A tab
    // needs only the string layer, a percent sign is doubled, and accented letters alone call for
    // no quotes.
    const Case cases[] = {
        {"/usr/bin/tessavin-notepad", "/usr/bin/tessavin-notepad"},
        {"/opt/caf\xC3\xA9/notepad", "/opt/caf\xC3\xA9/notepad"},
        {"/opt/My Apps/notepad", "\"/opt/My Apps/notepad\""},
        {"/tmp/say \"hi\"/np", "\"/tmp/say \\\\\"hi\\\\\"/np\""},
        {"/tmp/back\\slash/np", "\"/tmp/back\\\\\\\\slash/np\""},
        {"/tmp/$HOME/np", "\"/tmp/\\\\$HOME/np\""},
        {"/tmp/`id`/np", "\"/tmp/\\\\`id\\\\`/np\""},
        {"/tmp/100%/np", "\"/tmp/100%%/np\""},
        {"/tmp/tab\there/np", "\"/tmp/tab\\there/np\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(exec_program_value(c.executable), c.exec_value);
    }
}

#ifndef _WIN32
// The program that a desktop launcher would start: string escapes undone,
// "%%" made "%", quotes parsed as the desktop entry rules say (sh-like).
std::string launched_program(const std::string& entry_text) {
    g_autoptr(GKeyFile) entry = g_key_file_new();
    g_autoptr(GError) error = nullptr;
    // Each failure returns a sentence instead of a path, so the caller's comparison with the
    // executable fails and prints the reason.
    if (!g_key_file_load_from_data(entry, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE,
                                   &error)) {
        return std::string("unreadable entry: ") + error->message;
    }
    // Undoes the outer layer only: two backslashes before $HOME come back as one, which
    // g_shell_parse_argv removes further down.
    g_autofree char* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", &error);
    if (exec == nullptr) {
        return "no Exec";
    }
    std::string command = exec;
    // Looked for while percent signs are still doubled, so that an escaped %%f from a path is not
    // mistaken for the field code.
    const std::string field_code = " %f";
    if (!command.ends_with(field_code)) {
        return "no %f at the end of " + command;
    }
    command.resize(command.size() - field_code.size());
    // Erases one sign of the pair and searches on after the one it keeps. Four signs thus become
    // two; searching again from the same place would shrink them to one.
    for (auto at = command.find("%%"); at != std::string::npos; at = command.find("%%", at + 1)) {
        command.erase(at, 1);
    }
    int argc = 0;
    g_auto(GStrv) argv = nullptr;
    // A path with a space that was left unquoted splits here into two or more arguments, so the
    // count must be exactly one.
    if (!g_shell_parse_argv(command.c_str(), &argc, &argv, &error) || argc != 1) {
        return "not one argument: " + command;
    }
    return argv[0];
}
#endif

TEST(DesktopEntry, PassesValidationAndStartsTheExactExecutable) {
#ifdef _WIN32
    GTEST_SKIP() << "desktop launchers and GLib's reading of their entries are Linux-only";
#else
    const std::string validator = "/usr/bin/desktop-file-validate";
    // Skipping ends the whole test, so without the validator the launched_program comparison does
    // not run either.
    if (::access(validator.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    }
    testing::ScratchFolder folder;
    const auto entry_path = folder.path("tessavin-notepad.desktop");
    for (const auto& executable : kTrickyExecutables) {
        SCOPED_TRACE(executable);
        const auto entry = desktop_entry_text(executable);
        write_bytes(entry_path, entry);
        const auto report = folder.path("report.txt");
        // The tricky path is only in the entry's text, never on this command line. The shell sees
        // just the two scratch paths, in single quotes, which would break if one held an
        // apostrophe. The redirection empties the report for each round and takes in stderr too.
        const auto status =
            std::system((validator + " '" + entry_path + "' >'" + report + "' 2>&1").c_str());
        EXPECT_EQ(status, 0) << read_bytes(report);
        // Stricter than the exit status alone: a report with the word "error" fails even when the
        // validator returns 0. Other remarks in it are let through.
        EXPECT_EQ(read_bytes(report).find("error"), std::string::npos) << read_bytes(report);
        EXPECT_EQ(launched_program(entry), executable);
    }
#endif
}

// Compares whole texts, so the order of the lines and the final line feed count as well as the
// values.
TEST(DesktopEntry, IsTheEightLinesWithEveryAssociatedType) {
    EXPECT_EQ(desktop_entry_text("/usr/bin/tessavin-notepad"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tessavin Notepad\n"
              "Exec=/usr/bin/tessavin-notepad %f\n" +
                  kExpectedMimeLine +
                  "Terminal=false\n"
                  "Categories=Utility;TextEditor;\n"
                  "Icon=tessavin-notepad\n");
    EXPECT_EQ(default_applications_block(), kExpectedBlock);
}

// Gives each test its own empty home and a PATH that holds nothing but bin_, so the machine's real
// update-desktop-database is not found. The home goes to associate_files as a value; HOME itself
// is left alone here, and the dispatch test sets it for itself.
class AssociateFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(home_.c_str(), 0755), 0);
        // Writes one line per argument and appends, so a second call or an extra argument would
        // show up as further lines in the record.
        install_stand_in("printf '%s\\n' \"$@\" >> '" + record_ + "'\n");
    }

    // update-desktop-database, as a shell script that the command finds on PATH.
    void install_stand_in(const std::string& body) {
        // The script needs its execute bit to be run from PATH, and names its interpreter by full
        // path because PATH has no other folder.
        const auto script = bin_ + "/update-desktop-database";
        write_bytes(script, "#!/bin/sh\n" + body);
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }

    // The usual inputs; tests that vary the home or the executable call associate_files
    // themselves.
    Outcome run() { return associate_files({home_, "/usr/bin/tessavin-notepad"}); }

    std::string entry_path() const {
        return home_ + "/.local/share/applications/tessavin-notepad.desktop";
    }
    std::string defaults_path() const { return home_ + "/.config/mimeapps.list"; }
    // Names the entry's path but not the defaults list, so the text is the same whether or not the
    // block was appended.
    std::string success_message() const {
        return "Associations créées : " + entry_path() +
               " (réinstallez ou relancez le gestionnaire de fichiers)";
    }
    // Makes missing parents and accepts a folder that is already there, which lets the loops below
    // call it in every round.
    void make_folder(const std::string& path) { std::filesystem::create_directories(path); }

    // The order of these members matters: they are initialised from top to bottom, and bin_, home_
    // and record_ need folder_, while path_ needs bin_. They are destroyed in reverse, so path_
    // goes before the folder it points into.
    testing::ScratchFolder folder_;
    std::string bin_ = folder_.path("bin");
    std::string home_ = folder_.path("home");
    std::string record_ = folder_.path("update-desktop-database.args");
    testing::ScopedEnv path_{"PATH", bin_};
};

TEST_F(AssociateFiles, WritesTheEntryAndTheDefaultsAndRefreshesTheDatabase) {
    EXPECT_TRUE(Succeeds(run(), success_message()));
    EXPECT_EQ(read_bytes(entry_path()), desktop_entry_text("/usr/bin/tessavin-notepad"));
    EXPECT_EQ(read_bytes(defaults_path()), kExpectedBlock);
#ifdef _WIN32
    EXPECT_EQ(read_bytes(record_), "") << "Windows has no desktop database to refresh";
#else
    // Exactly one line: the command ran once, with the applications folder as its only argument.
    EXPECT_EQ(read_bytes(record_), home_ + "/.local/share/applications\n");
#endif
}

TEST_F(AssociateFiles, AppendsTheBlockOnlyWhenTheListDoesNotNameTheEntry) {
    struct Case {
        const char* label;
        std::string before;
        std::string after;
    };
    const std::string other_group = "[Added Associations]\ntext/plain=other.desktop;\n";
    const std::string existing_defaults = "[Default Applications]\ntext/csv=calc.desktop\n";
    // The marker is the text tessavin-notepad.desktop anywhere in the list, matched with its case:
    // a comment, another group or a longer name containing it is enough to keep the block out.
    // Existing defaults are not merged, so that case ends with two [Default Applications] groups.
    const Case cases[] = {
        {"last line without a line feed", "[Added Associations]\ntext/plain=other.desktop;",
         "[Added Associations]\ntext/plain=other.desktop;" + kExpectedBlock},
        {"text ending with a line feed", other_group, other_group + kExpectedBlock},
        {"existing defaults are kept, the block follows", existing_defaults,
         existing_defaults + kExpectedBlock},
        {"empty list", "", kExpectedBlock},
        {"marker in another group", "[Added Associations]\ntext/x=tessavin-notepad.desktop;\n",
         "[Added Associations]\ntext/x=tessavin-notepad.desktop;\n"},
        {"marker in a comment", "# tessavin-notepad.desktop\n", "# tessavin-notepad.desktop\n"},
        {"marker inside a longer name", "text/x=old-tessavin-notepad.desktop.bak\n",
         "text/x=old-tessavin-notepad.desktop.bak\n"},
        {"marker in another case is not the marker", "text/x=Tessavin-Notepad.desktop\n",
         "text/x=Tessavin-Notepad.desktop\n" + kExpectedBlock},
    };
    // All rounds share one home. Rewriting the list first removes the block of the round before,
    // whose marker would otherwise decide this one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        make_folder(home_ + "/.config");
        write_bytes(defaults_path(), c.before);
        EXPECT_TRUE(Succeeds(run(), success_message()));
        EXPECT_EQ(read_bytes(defaults_path()), c.after);
    }
}

TEST_F(AssociateFiles, TwoCallsLeaveOneBlockAndRewriteTheEntry) {
    ASSERT_TRUE(Succeeds(run(), success_message()));
    // Shows that an existing entry is overwritten, not kept. The list stays as it is despite the
    // new executable, because the block names the entry and not the program's path.
    write_bytes(entry_path(), "stale");
    ASSERT_TRUE(
        Succeeds(associate_files({home_, "/opt/moved/tessavin-notepad"}), success_message()));
    EXPECT_EQ(read_bytes(defaults_path()), kExpectedBlock);
    EXPECT_EQ(read_bytes(entry_path()), desktop_entry_text("/opt/moved/tessavin-notepad"));
}

TEST_F(AssociateFiles, NeedsAUsableHomeAndCreatesNothingWithout) {
    // A path built without a home would be relative and land in the current folder, so standing in
    // home_ lets the emptiness check below catch it.
    testing::ScopedCurrentFolder inside(home_);
    // The byte E9 opens a three-byte UTF-8 sequence and nothing follows it, so this home cannot be
    // read as Unicode and is answered like a missing one.
    for (const auto& home :
         {std::optional<std::string>{}, std::optional<std::string>{"/tmp/\xE9"}}) {
        SCOPED_TRACE(home ? "HOME not Unicode" : "HOME unset");
        EXPECT_TRUE(
            FailsWith(associate_files({home, "/usr/bin/tessavin-notepad"}), "HOME introuvable"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(home_));
    EXPECT_FALSE(std::filesystem::exists("/tmp/\xE9"));
}

// Empty is not the same as unset: the paths become relative, without a leading slash, and
// entry_path() finds the files because the current folder is home_.
TEST_F(AssociateFiles, AnEmptyHomeWorksInTheCurrentFolder) {
    testing::ScopedCurrentFolder inside(home_);
    EXPECT_TRUE(Succeeds(associate_files({"", "tessavin-notepad"}),
                         "Associations créées : .local/share/applications/"
                         "tessavin-notepad.desktop (réinstallez ou relancez le gestionnaire de "
                         "fichiers)"));
    EXPECT_EQ(read_bytes(entry_path()), desktop_entry_text("tessavin-notepad"));
    EXPECT_EQ(read_bytes(defaults_path()), kExpectedBlock);
}

TEST_F(AssociateFiles, AHomeWithATrailingSlashGetsNoDoubleSeparator) {
    // success_message() is built from home_ without the slash, so a doubled separator in the
    // answer would make the texts differ.
    EXPECT_TRUE(Succeeds(associate_files({home_ + "/", "tessavin-notepad"}), success_message()));
}

TEST_F(AssociateFiles, ReportsEachStepsFailure) {
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::string message;
    };
    // Each prepare puts a file where a folder is needed, or a folder where a file is needed. The
    // two mkdir messages are identical, so only the label tells those cases apart.
    const Case cases[] = {
        {"applications folder blocked by a file", [&] { write_bytes(home_ + "/.local", "file"); },
         "mkdir: un élément du chemin n’est pas un dossier — Not a directory (os error 20)"},
        {"desktop entry path is a folder", [&] { make_folder(entry_path()); },
         "écriture .desktop : c’est un dossier — Is a directory (os error 21)"},
        {"defaults folder blocked by a file", [&] { write_bytes(home_ + "/.config", "file"); },
         "mkdir: un élément du chemin n’est pas un dossier — Not a directory (os error 20)"},
        {"defaults list is a folder", [&] { make_folder(defaults_path()); },
         "lecture mimeapps : c’est un dossier — Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the obstacle and the files of the previous case. The home must exist again before
        // prepare, which writes directly into it.
        std::filesystem::remove_all(home_);
        make_folder(home_);
        c.prepare();
        EXPECT_TRUE(FailsWith(run(), c.message));
    }
}

TEST_F(AssociateFiles, LeavesAListItCannotReadAsUtf8Untouched) {
    make_folder(home_ + "/.config");
    // Split in two because a hex escape takes every hex digit after it: the d of "diteur" would be
    // read as part of the number.
    const std::string latin1 =
        "[Default Applications]\ntext/plain=\xE9"
        "diteur.desktop\n";
    write_bytes(defaults_path(), latin1);
    EXPECT_TRUE(FailsWith(run(), "lecture mimeapps : stream did not contain valid UTF-8"));
    EXPECT_EQ(read_bytes(defaults_path()), latin1);
}

TEST_F(AssociateFiles, LeavesAListItMayNotReadUntouched) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoUnprivilegedUser;
#else
    make_folder(home_ + "/.config");
    write_bytes(defaults_path(), "private\n");
    // Root reads it only after drop_root(); its owner never, with no read bit.
    ASSERT_EQ(::chmod(defaults_path().c_str(), ::geteuid() == 0 ? 0600 : 0200), 0);
    ASSERT_EQ(::chmod(home_.c_str(), 0777), 0);  // the entry is still written, by anyone
    // Dropping root happens in a child process, so this one keeps the rights it needs for the
    // checks and the clean-up. An unexpected success returns its JSON text, which cannot equal the
    // message expected below.
    const auto answer = testing::in_child_process(testing::drop_root, [&] {
        const auto outcome = run();
        return outcome.ok() ? outcome.value().dump() : outcome.error();
    });
    EXPECT_EQ(answer, "lecture mimeapps : permission refusée — Permission denied (os error 13)");
    // The owner may have been left with write permission only, and must be able to read the list
    // again for the comparison.
    ASSERT_EQ(::chmod(defaults_path().c_str(), 0600), 0);
    EXPECT_EQ(read_bytes(defaults_path()), "private\n");
#endif
}

TEST_F(AssociateFiles, SucceedsWhateverBecomesOfUpdateDesktopDatabase) {
    struct Case {
        const char* label;
        std::optional<std::string> stand_in;  // nothing: not on PATH at all
    };
    const Case cases[] = {
        {"not installed", std::nullopt},
        {"fails", "exit 3\n"},
        {"killed", "kill -9 $$\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(bin_ + "/update-desktop-database");
        if (c.stand_in) {
            install_stand_in(*c.stand_in);
        }
        EXPECT_TRUE(Succeeds(run(), success_message()));
    }
}

TEST_F(AssociateFiles, IgnoresThePagesArgumentsWhenDispatched) {
    // The dispatched command takes its home from the process, so here HOME has to be set for real.
    testing::ScopedEnv home("HOME", home_);
    class NoDialogs : public FileDialogs {
        DialogOutcome pick_open(const FileFilter&) override { return {}; }
        DialogOutcome pick_save(const std::optional<std::string>&) override { return {}; }
        void pick_open_files(const OpenRequest&, DialogDone done) override { done({}); }
        void pick_save_in(const std::string&, const std::optional<std::string>&,
                          DialogDone done) override {
            done({});
        }
    } dialogs;
    // Drops whatever it is given. The answer must therefore come during route() itself; a command
    // handed to this runner would leave answers empty.
    class NoTasks : public TaskRunner {
        void spawn(std::function<void()>) override {}
    } tasks;
    AppState state{std::nullopt};
    WindowLocks windows{path_from_utf8(home_) / "windows"};
    CallTable table(tasks);
    add_own_commands(table, {state, dialogs, windows, tasks});
    std::vector<Outcome> answers;
    // The page's "home" points elsewhere, yet the success message and the entry are expected under
    // home_, which shows that the arguments are not used.
    table.route({"associate_files", Json{{"app", "x"}, {"home", "/elsewhere"}},
                 Responder([&](Outcome outcome) { answers.push_back(std::move(outcome)); })});
    // Stops the test here if no answer came, as front() on an empty vector is undefined.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Succeeds(answers.front(), success_message()));
    EXPECT_EQ(read_bytes(entry_path()),
              desktop_entry_text(AssociationInputs::from_process().executable));
}

TEST(AssociationInputs, ComeFromHomeAndTheRunningExecutable) {
    {
        // Lives only to the end of this block, so the unset case below starts after this value is
        // gone.
        testing::ScopedEnv home("HOME", "/home/someone");
        const auto inputs = AssociationInputs::from_process();
        EXPECT_EQ(inputs.home, "/home/someone");
#ifdef _WIN32
        EXPECT_TRUE(inputs.executable.ends_with("\\core_tests.exe")) << inputs.executable;
#else
        // The link /proc/self/exe leads to the running program, here the test binary, whatever
        // name or folder it was started from.
        EXPECT_EQ(inputs.executable,
                  lossy_text(std::filesystem::read_symlink("/proc/self/exe").string()));
#endif
    }
    testing::ScopedEnv no_home("HOME", std::nullopt);
    // An unset HOME gives no value at all, not an empty string, which associate_files would accept
    // as the current folder.
    EXPECT_FALSE(AssociationInputs::from_process().home.has_value());
}

}  // namespace
}  // namespace tessavin
