/*
 * Checks the save helper both from inside and as a program. The path rules are tested by calling
 * check_target directly; the other tests start the helper as a child process, pipe the text to its
 * standard input and compare its exit status, its two outputs and the file on disk. Each test
 * works in a temporary folder of its own, made before it and removed after it, which also receives
 * the helper's captured output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "save_target.hpp"

// POSIX leaves it to the program to declare this variable; the helper is started with the test's
// own environment through it.
extern char** environ;

namespace tessavin::save_helper {
namespace {

namespace fs = std::filesystem;

class SaveHelper : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so it needs a string it can
        // change, and folder_ is set only afterwards.
        std::string pattern = (fs::temp_directory_path() / "tessavin-save-helper-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }

    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // when the function returns.
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // The status is the helper's exit code, or -1 when it did not exit by itself, for example when
    // a signal ended it.
    struct Run {
        int status;
        std::string out;
        std::string err;
    };

    // The helper with `args`, its standard input a pipe that carries `text`.
    Run run_helper(const std::vector<std::string>& args, const std::string& text) {
        int pipe_ends[2];
        EXPECT_EQ(::pipe(pipe_ends), 0);
        const auto out = at("helper.out");
        const auto err = at("helper.err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries out these actions in the order they were added. It must close its copy
        // of the writing end: while that stayed open, its standard input would never come to an
        // end.
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
        // The outputs go to files and not to pipes, so the helper cannot block on a full pipe
        // while the test is still busy sending text.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // By convention the first argument is the program's own name, and a null pointer ends the
        // list. The pointers lead into the caller's strings, which outlive the call.
        std::vector<char*> argv{const_cast<char*>(TESSAVIN_SAVE_HELPER)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        EXPECT_EQ(
            ::posix_spawn(&child, TESSAVIN_SAVE_HELPER, &actions, nullptr, argv.data(), environ),
            0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[0]);
        // A helper that refuses before reading closes its end: no SIGPIPE for the test.
        ::signal(SIGPIPE, SIG_IGN);
        // A write to a pipe may take only part of the text, so the loop goes on from what was
        // sent. It stops at an error, such as the helper having closed its end early.
        for (std::size_t sent = 0; sent < text.size();) {
            const auto wrote = ::write(pipe_ends[1], text.data() + sent, text.size() - sent);
            if (wrote <= 0) break;
            sent += static_cast<std::size_t>(wrote);
        }
        ::close(pipe_ends[1]);
        int status = 0;
        // The writing end is closed before this wait, as a helper that reads to the end of its
        // input would otherwise not finish.
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
    }

    fs::path folder_;
};

// A path must pass on its spelling and on what stands there. Links are refused even when they lead
// to a regular file, and a new file needs a parent folder that exists. The longest case has
// PATH_MAX letters after its slash, one character over PATH_MAX.
TEST_F(SaveHelper, AcceptsOnlyAPlainPathToARegularFileOrANewFileInAFolder) {
    write(at("existing.txt"), "old");
    ASSERT_EQ(::symlink(at("existing.txt").c_str(), at("link.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    fs::create_directory(at("folder"));
    const struct {
        std::string path;
        std::optional<Target> target;
        std::string reason;  // part of the refusal's text
    } cases[] = {
        {at("existing.txt"), Target::Existing, ""},
        {at("new.txt"), Target::New, ""},
        {"/new-at-the-root.txt", Target::New, ""},
        {"", std::nullopt, "absolu"},
        {"notes.txt", std::nullopt, "absolu"},
        {"-rf", std::nullopt, "absolu"},
        {at("folder/../existing.txt"), std::nullopt, "« .. »"},
        {at("./existing.txt"), std::nullopt, "« . »"},
        {folder_.string() + "//existing.txt", std::nullopt, "partie vide"},
        {at("folder") + "/", std::nullopt, "partie vide"},
        {at("link.txt"), std::nullopt, "lien symbolique"},
        {at("folder"), std::nullopt, "(dossier)"},
        {at("pipe"), std::nullopt, "(tube nommé)"},
        {"/dev/null", std::nullopt, "(périphérique)"},
        {at("missing/new.txt"), std::nullopt, "n’existe pas"},
        {at("existing.txt/new.txt"), std::nullopt, "(os error 20)"},
        {"/" + std::string(PATH_MAX, 'a'), std::nullopt, "trop long"},
    };
    for (const auto& each : cases) {
        // Cut short because one of the paths is thousands of characters long.
        SCOPED_TRACE(each.path.substr(0, 80));
        const auto checked = check_target(each.path);
        if (each.target) {
            ASSERT_TRUE(checked.ok()) << checked.failure().reason;
            EXPECT_EQ(checked.value(), *each.target);
        } else {
            ASSERT_FALSE(checked.ok());
            EXPECT_NE(checked.failure().reason.find(each.reason), std::string::npos)
                << checked.failure().reason;
        }
    }
}

TEST_F(SaveHelper, SavesThePipedTextInPlaceKeepingTheFile) {
    const auto path = at("réglages.conf");
    write(path, "ancien texte\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The second hard link shows how the file was written: putting a new file in its place would
    // leave the old text under the other name and change the inode number.
    ASSERT_EQ(::link(path.c_str(), at("other-link").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Bytes as they come, not only UTF-8: the notepad converts the text before piping it.
    const std::string text = "nouveau\r\ntexte \xE9t\xE9\n" + std::string(200'000, 'x');

    const auto run = run_helper({path}, text);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Enregistré : " + path + "\n");
    EXPECT_EQ(read(path), text);
    EXPECT_EQ(read(at("other-link")), text);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The mask drops the file type from st_mode and keeps the permission bits, so 0640 can be
    // compared directly.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(at(".réglages.conf.tessavin-backup")));
}

TEST_F(SaveHelper, MakesANewFileReadableByAllWhateverTheUmask) {
    const auto path = at("new.conf");
    // The child inherits this mask. Creating the file with 0644 under 077 would give 0600, so the
    // expected 0644 shows that the helper does not leave the mode to the mask.
    const auto old_mask = ::umask(077);
    const auto run = run_helper({path}, "clé=valeur\n");
    ::umask(old_mask);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read(path), "clé=valeur\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// Status 2 stands for a refusal of the arguments or the path, and status 1 for a save that was
// tried and failed.
TEST_F(SaveHelper, RefusesOrFailsInFrenchAndLeavesTheFileAsItWas) {
    write(at("kept.txt"), "intact");
    ASSERT_EQ(::symlink(at("kept.txt").c_str(), at("link.txt").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {{}, 2, "Enregistrement refusé : un seul argument attendu"},
        {{at("kept.txt"), at("kept.txt")}, 2, "Enregistrement refusé : un seul argument attendu"},
        {{"kept.txt"}, 2, "Enregistrement refusé : kept.txt : le chemin doit être absolu"},
        {{at("link.txt")}, 2, "Enregistrement refusé : " + at("link.txt") + " : c’est un lien"},
        // A file of the kernel's passes the path checks; the save itself refuses it.
        {{"/proc/self/oom_score_adj"}, 1, "Écriture impossible : "},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.said);
        const auto run = run_helper(each.args, "nouveau");
        EXPECT_EQ(run.status, each.status);
        // rfind from position 0 can match only at the very start, so this asks whether the message
        // begins with the expected text.
        EXPECT_EQ(run.err.rfind(each.said, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        // Checked after each case, including the one that goes through the link, whose target is
        // this same file.
        EXPECT_EQ(read(at("kept.txt")), "intact");
    }
}

}  // namespace
}  // namespace tessavin::save_helper
