// The own commands through the call table: name matching, argument errors, the dialog
// commands' tasks, and the guarantee that every call is answered once.
#include "tessavin/own_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tessavin/app_state.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/encodings.hpp"
#include "tessavin/task_runner.hpp"
#include "tessavin/text.hpp"
#include "tessavin/window_locks.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

using testing::FailsWith;
using testing::Succeeds;

// Stands in for the system's dialogs: it notes what it was asked and gives the answer set
// beforehand. pick_open and pick_save return their outcome, while pick_open_files and pick_save_in
// hand it to a callback, at once or when the test decides.
class FakeDialogs : public FileDialogs {
  public:
    DialogOutcome pick_open(const FileFilter& filter) override {
        ++open_count;
        // The name and extensions are copied into strings of the fake's own, so a test can look at
        // them after the call that passed them has ended.
        filter_name = std::string(filter.name);
        filter_extensions.assign(filter.extensions.begin(), filter.extensions.end());
        return next;
    }
    DialogOutcome pick_save(const std::optional<std::string>& initial_name) override {
        ++save_count;
        save_initial_name = initial_name;
        return next;
    }
    void pick_open_files(const OpenRequest& request, DialogDone done) override {
        ++open_count;
        // The list is built by appending, so it is emptied first; otherwise a second call would
        // show four filters where two were asked for.
        filters.clear();
        for (const auto& filter : request.filters) {
            filters.emplace_back(
                std::string(filter.name),
                std::vector<std::string>(filter.extensions.begin(), filter.extensions.end()));
        }
        open_folder = request.folder;
        open_multiple = request.multiple;
        // The callback is kept uncalled and the method returns, like a dialog still on the screen.
        // The call stays unanswered until the test runs or drops `shown`.
        if (keep_open) {
            shown = std::move(done);
            return;
        }
        done(next_list);
    }
    void pick_save_in(const std::string& folder, const std::optional<std::string>& initial_name,
                      DialogDone done) override {
        ++save_count;
        save_folder = folder;
        save_initial_name = initial_name;
        if (keep_open) {
            shown = std::move(done);
            return;
        }
        // A cancelled dialog is an empty list and a choice is a list of one, so both callback
        // dialogs report in the same form.
        done(next.kind == DialogOutcome::Kind::Nothing ? std::vector<DialogOutcome>{}
                                                       : std::vector<DialogOutcome>{next});
    }

    // Used by pick_open, pick_save and pick_save_in; as built by default it means cancelled.
    DialogOutcome next;
    // Used by pick_open_files alone; empty means cancelled.
    std::vector<DialogOutcome> next_list;
    bool keep_open = false;  // the main-loop dialogs wait in `shown` until the test closes them
    // Holds the only way to answer the pending call: running it gives the choice, and dropping it
    // is a dialog that went away.
    DialogDone shown;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    std::optional<std::string> open_folder;
    bool open_multiple = false;
    std::optional<std::string> save_folder;
    int open_count = 0;
    int save_count = 0;
    std::string filter_name;
    std::vector<std::string> filter_extensions;
    std::optional<std::string> save_initial_name;
};

// Holds spawned tasks until the test runs (or drops) them.
class QueuedTasks : public TaskRunner {
  public:
    // Nothing runs here, so a test can look at the moment between a command's return and its work.
    void spawn(std::function<void()> task) override { queue.push_back(std::move(task)); }
    void run_all() {
        // The queue is taken over before the loop: a task that spawns another adds to the emptied
        // queue, not to the list being walked, and the new one waits for the next run_all().
        auto tasks = std::move(queue);
        queue.clear();
        for (auto& task : tasks) {
            task();
        }
    }
    // Open to the tests, which count the waiting tasks or clear them to drop them unrun.
    std::vector<std::function<void()>> queue;
};

// A call table holding the own commands, as the shell builds it.
CallTable own_commands(TaskRunner& tasks, CommandContext context) {
    // The table works on the very objects named in the context, and the tests look at them
    // afterwards, so they must outlive the table.
    CallTable table(tasks);
    add_own_commands(table, context);
    return table;
}

// GoogleTest builds a new fixture for each test, so the folder, the dialog counts, the held
// windows and the queue start afresh each time.
class OwnCommands : public ::testing::Test {
  protected:
    struct Result {
        // Whether the table knows the name; an unknown one is still answered, with an error.
        bool handled = false;
        // A list and not a single value, so that a call answered twice, or not at all, can be
        // seen.
        std::vector<Outcome> answers;
    };

    // Routes one call as the shell does, and runs the tasks it spawned.
    Result call(const std::string& name, Json args = Json::object()) {
        Result result;
        result.handled = table.has(name);
        // The responder writes into a local of this function, so the call must be answered before
        // it returns, hence run_all() below. Tests whose answer comes later route the call
        // themselves with a list of their own.
        table.route({name, std::move(args), Responder([&result](Outcome outcome) {
                         result.answers.push_back(std::move(outcome));
                     })});
        tasks.run_all();
        return result;
    }

    // The single answer of a handled call.
    Outcome answer(const std::string& name, Json args = Json::object()) {
        auto result = call(name, std::move(args));
        EXPECT_TRUE(result.handled);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value; the
        // check after it keeps front() from being called on an empty list.
        EXPECT_EQ(result.answers.size(), 1u) << name << " must be answered exactly once";
        if (result.answers.empty()) {
            return Outcome::failure("no answer");
        }
        return std::move(result.answers.front());
    }

    // Order matters: members are built from top to bottom, and the lock folder, the tasks and the
    // table each use members above them. They go in reverse, so the table and then tasks left
    // unrun are destroyed while the state and dialogs still exist.
    testing::ScratchFolder folder;
    AppState state{std::nullopt};
    FakeDialogs dialogs;
    // A folder inside the scratch folder, so windows held here do not meet those of a running
    // program.
    WindowLocks windows{path_from_utf8(folder.path("windows"))};
    QueuedTasks tasks;
    CallTable table = own_commands(tasks, {state, dialogs, windows, tasks});
};

TEST_F(OwnCommands, HandsBackEveryNameThatIsNotExactlyACommand) {
    // Each is near a real name by case, blank, separator or a final line break, or is empty or
    // foreign. None may be trimmed or folded into a command.
    for (const char* name :
         {"Read_text_file", "read_text_file ", " read_text_file", "readTextFile", "READ_TEXT_FILE",
          "read-text-file", "", "dialog.open", "pick_open_path\n"}) {
        SCOPED_TRACE(name);
        // The argument would suit read_text_file, so a name matched too loosely would give that
        // command's answer and not "not found".
        const auto result = call(name, Json{{"path", folder.path("x")}});
        EXPECT_FALSE(result.handled);
        ASSERT_EQ(result.answers.size(), 1u);
        EXPECT_TRUE(
            FailsWith(result.answers.front(), "Command " + std::string(name) + " not found"));
    }
}

TEST_F(OwnCommands, RejectsMissingAndMistypedArgumentsWithoutRunningTheCommand) {
    // Builds the message for an absent key; ("path", "read_text_file") gives "invalid args `path`
    // for command `read_text_file`: command read_text_file missing required key path".
    const auto missing = [](const char* key, const char* command) {
        return std::string("invalid args `") + key + "` for command `" + command + "`: command " +
               command + " missing required key " + key;
    };
    // The same beginning for a key that is there with a wrong value; the description says what was
    // found and what was expected.
    const auto mistyped = [](const char* key, const char* command, const char* description) {
        return std::string("invalid args `") + key + "` for command `" + command +
               "`: " + description;
    };
    // No case may create this file; its absence is checked once, after the last one.
    const auto target = folder.path("never-written.txt");
    // A stamp as file_stamp answers one, and the same with one member changed or left out.
    const Json stamp = {{"size", 3},
                        {"modified", "1765000000000000100"},
                        {"changed", "-5"},
                        {"inode", "12"},
                        {"device", "2049"}};
    // Takes the stamp by value, so each case alters its own copy and the sample stays whole for
    // the next.
    const auto with = [](Json changed, const char* key, Json value) {
        changed[key] = std::move(value);
        return changed;
    };
    const auto without = [](Json changed, const char* key) {
        changed.erase(key);
        return changed;
    };
    // The other arguments are right, so an error can come from the stamp alone; were the stamp let
    // through, the save could write to the target.
    const auto save_expecting = [&](Json expected) {
        return Json{
            {"path", target}, {"content", "x"}, {"encoding", "UTF-8"}, {"expected", expected}};
    };
    struct Case {
        const char* label;
        const char* command;
        Json args;
        std::string message;
    };
    // With several keys absent the first one is named: path before content. A value is told by its
    // type, and by its text when it is a number, a boolean or a string. A stamp must have exactly
    // its five members: four decimal strings and a size that is a whole number. Strings matter
    // there, as 1765000000000000100 is beyond 2^53, above which a double cannot hold each integer.
    // The sample's negative `changed` is not what the messages blame, whereas a negative inode is.
    const Case cases[] = {
        {"read without path", "read_text_file", Json::object(), missing("path", "read_text_file")},
        {"read with a number", "read_text_file", Json{{"path", 42}},
         mistyped("path", "read_text_file", "invalid type: integer `42`, expected a string")},
        {"read with a negative number", "read_text_file", Json{{"path", -7}},
         mistyped("path", "read_text_file", "invalid type: integer `-7`, expected a string")},
        {"read with a fraction", "read_text_file", Json{{"path", 1.5}},
         mistyped("path", "read_text_file",
                  "invalid type: floating point `1.5`, expected a string")},
        {"read with null", "read_text_file", Json{{"path", nullptr}},
         mistyped("path", "read_text_file", "invalid type: null, expected a string")},
        {"read with a boolean", "read_text_file", Json{{"path", true}},
         mistyped("path", "read_text_file", "invalid type: boolean `true`, expected a string")},
        {"read with an array", "read_text_file", Json{{"path", Json::array({"a"})}},
         mistyped("path", "read_text_file", "invalid type: array, expected a string")},
        {"read with an object", "read_text_file", Json{{"path", Json::object()}},
         mistyped("path", "read_text_file", "invalid type: object, expected a string")},
        {"key in another case", "read_text_file", Json{{"Path", target}},
         missing("path", "read_text_file")},
        {"write without anything: path first", "write_text_file", Json::object(),
         missing("path", "write_text_file")},
        {"write without content", "write_text_file", Json{{"path", target}},
         missing("content", "write_text_file")},
        {"write without path", "write_text_file", Json{{"content", "x"}},
         missing("path", "write_text_file")},
        {"write with numeric content", "write_text_file", Json{{"path", target}, {"content", 7}},
         mistyped("content", "write_text_file", "invalid type: integer `7`, expected a string")},
        {"stream without id", "read_text_stream", Json::object(),
         missing("stream", "read_text_stream")},
        {"stream named by a number", "read_text_stream", Json{{"stream", 1}},
         mistyped("stream", "read_text_stream", "invalid type: integer `1`, expected a stream id")},
        {"close a stream named by null", "close_text_stream", Json{{"stream", nullptr}},
         mistyped("stream", "close_text_stream", "invalid type: null, expected a stream id")},
        {"open a stream without path", "open_text_stream", Json::object(),
         missing("path", "open_text_stream")},
        {"save with a numeric name", "pick_save_path", Json{{"defaultName", 42}},
         mistyped("defaultName", "pick_save_path",
                  "invalid type: integer `42`, expected a string or null")},
        {"save with a boolean name", "pick_save_path", Json{{"defaultName", false}},
         mistyped("defaultName", "pick_save_path",
                  "invalid type: boolean `false`, expected a string or null")},
        {"encoded save without an encoding", "save_text_file",
         Json{{"path", target}, {"content", "x"}}, missing("encoding", "save_text_file")},
        {"encoded save in an unknown encoding", "save_text_file",
         Json{{"path", target}, {"content", "x"}, {"encoding", "latin-9"}},
         mistyped("encoding", "save_text_file",
                  ("unknown encoding `latin-9`, expected one of " + encoding_names()).c_str())},
        {"encoded save with a null encoding", "save_text_file",
         Json{{"path", target}, {"content", "x"}, {"encoding", nullptr}},
         mistyped("encoding", "save_text_file", "invalid type: null, expected an encoding name")},
        {"save expecting a stamp given as text", "save_text_file", save_expecting("12"),
         mistyped("expected", "save_text_file",
                  "invalid type: string \"12\", expected a stamp or null")},
        {"save expecting a stamp without its inode", "save_text_file",
         save_expecting(without(stamp, "inode")),
         mistyped("expected", "save_text_file",
                  "missing member `inode`, expected a stamp {size, modified, changed, inode, "
                  "device} or null")},
        {"save expecting a stamp whose time is a number", "save_text_file",
         save_expecting(with(stamp, "modified", 1765000000)),
         mistyped("expected", "save_text_file",
                  "member `modified` is 1765000000, expected a decimal string")},
        {"save expecting a stamp whose inode is not decimal", "save_text_file",
         save_expecting(with(stamp, "inode", "-12")),
         mistyped("expected", "save_text_file",
                  "member `inode` is \"-12\", expected a decimal string")},
        {"save expecting a stamp with a negative size", "save_text_file",
         save_expecting(with(stamp, "size", -3)),
         mistyped("expected", "save_text_file",
                  "member `size` is -3, expected a whole number of bytes")},
        {"save expecting a stamp with a member of its own", "save_text_file",
         save_expecting(with(stamp, "path", "/tmp/a")),
         mistyped("expected", "save_text_file",
                  "unknown member `path`, expected a stamp {size, modified, changed, inode, "
                  "device} or null")},
        {"open a stream in an unknown encoding", "open_text_stream",
         Json{{"path", target}, {"encoding", "UTF-16"}},
         mistyped("encoding", "open_text_stream",
                  ("unknown encoding `UTF-16`, expected one of " + encoding_names()).c_str())},
        {"open a stream with a numeric encoding", "open_text_stream",
         Json{{"path", target}, {"encoding", 1252}},
         mistyped("encoding", "open_text_stream",
                  "invalid type: integer `1252`, expected an encoding name or null")},
        {"open dialog from a numeric folder", "pick_open_paths", Json{{"folder", 1}},
         mistyped("folder", "pick_open_paths",
                  "invalid type: integer `1`, expected a string or null")},
        {"open dialog with multiple as text", "pick_open_paths", Json{{"multiple", "yes"}},
         mistyped("multiple", "pick_open_paths",
                  "invalid type: string \"yes\", expected a boolean")},
        {"save dialog in a folder given as a list", "pick_save_path_in",
         Json{{"folder", Json::array()}},
         mistyped("folder", "pick_save_path_in", "invalid type: array, expected a string or null")},
        {"hold no window", "hold_window", Json::object(), missing("window", "hold_window")},
        {"windows asked about as one string", "held_windows", Json{{"windows", "a-b"}},
         mistyped("windows", "held_windows",
                  "invalid type: string \"a-b\", expected a list of window ids")},
        {"windows asked about with a number among them", "held_windows",
         Json{{"windows", Json::array({"a-b", 3})}},
         mistyped("windows", "held_windows",
                  "invalid type: integer `3`, expected a list of window ids")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // answer() also checks that the refused call is answered once.
        EXPECT_TRUE(FailsWith(answer(c.command, c.args), c.message));
    }
    EXPECT_FALSE(testing::exists_without_following(target)) << "no file created or truncated";
    EXPECT_EQ(dialogs.save_count, 0) << "no dialog shown";
    EXPECT_EQ(dialogs.open_count, 0) << "no dialog shown";
}

// The system would take a NUL for the path's end and reach another file: every command that
// takes a path refuses it whole, with one message, before touching anything.
TEST_F(OwnCommands, RefusesANulInEveryPathWithOneMessage) {
    // The NUL is added as a string of length 1, because a literal would end at it. A C function
    // given this text sees the path of "a", which is why the test looks for a file of that name.
    const std::string cut = folder.path("a") + std::string(1, '\0') + "b";
    struct Case {
        const char* command;
        const char* key;
        Json args;
    };
    // Besides the key at fault, each call has the arguments its command requires, so the refusal
    // can come from the NUL alone. For the two dialogs the path is the starting folder.
    const Case cases[] = {
        {"read_text_file", "path", Json{{"path", cut}}},
        {"write_text_file", "path", Json{{"path", cut}, {"content", "x"}}},
        {"save_text_file", "path", Json{{"path", cut}, {"content", "x"}, {"encoding", "UTF-8"}}},
        {"open_text_stream", "path", Json{{"path", cut}}},
        {"file_stamp", "path", Json{{"path", cut}}},
        {"pick_open_paths", "folder", Json{{"folder", cut}}},
        {"pick_save_path_in", "folder", Json{{"folder", cut}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The message must be the same text for each command, with its own key and name in front.
        EXPECT_TRUE(FailsWith(answer(c.command, c.args),
                              std::string("invalid args `") + c.key + "` for command `" +
                                  c.command + "`: " + std::string(kNulInPathMessage)));
    }
    EXPECT_FALSE(testing::exists_without_following(folder.path("a")));
    EXPECT_EQ(dialogs.open_count + dialogs.save_count, 0) << "no dialog shown";
}

#ifndef _WIN32  // Windows names are Unicode
// A name that is not UTF-8 reaches the page as a file: URL of its bytes: the own commands take
// that form and the plain one alike, and answer it for such a name.
TEST_F(OwnCommands, NamesAFileThatIsNotUtf8ByAFileUrlOfItsBytes) {
    // Both the folder and the file get the lone byte E9, so the URL has to escape more than the
    // last part of the path.
    ASSERT_EQ(::mkdir(folder.path("dossier\xE9").c_str(), 0755), 0);
    const auto bytes = folder.path("dossier\xE9/caf\xE9.txt");
    const auto url = path_for_page(bytes);
    ASSERT_TRUE(url.starts_with("file:///")) << url;
    EXPECT_TRUE(url.ends_with("/dossier%E9/caf%E9.txt")) << url;
    // The way back must give the same bytes, or a save would reach another file than the one
    // opened.
    EXPECT_EQ(path_from_page(url), bytes);
    // A name that is valid UTF-8 stays a plain path, accents included; the URL form is kept for
    // names that cannot be written otherwise.
    EXPECT_EQ(path_for_page(folder.path("caf\xC3\xA9.txt")), folder.path("caf\xC3\xA9.txt"));

    const auto saved =
        answer("save_text_file", Json{{"path", url}, {"content", "neige"}, {"encoding", "UTF-8"}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(testing::read_bytes(bytes), "neige") << "saved under the very bytes";
    // The stamp asked for through the URL equals the one the save answered, so both commands
    // reached the same file.
    EXPECT_TRUE(Succeeds(answer("file_stamp", Json{{"path", url}}), saved.value()["stamp"]));
    const auto opened = answer("open_text_stream", Json{{"path", url}});
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value()["text"], "neige");
    // The same command with an ordinary path, to show that taking URLs did not change the plain
    // form.
    const auto plain = folder.path("plain.txt");
    EXPECT_TRUE(
        answer("save_text_file", Json{{"path", plain}, {"content", "p"}, {"encoding", "UTF-8"}})
            .ok());
    EXPECT_EQ(testing::read_bytes(plain), "p");

    // The original commands keep taking their path as text.
    EXPECT_TRUE(FailsWith(answer("read_text_file", Json{{"path", url}}),
                          "Lecture impossible de " + url + " : " + testing::os_text(ENOENT, 2)));

    // Dialogs of the own commands: the folder in either form, the choice in the page's form.
    const auto folder_url = path_for_page(folder.path("dossier\xE9"));
    // The dialog gives raw bytes and the page must get the URL, while the folder goes the other
    // way: a URL from the page, bytes to the dialog.
    dialogs.next = {DialogOutcome::Kind::Path, bytes};
    EXPECT_TRUE(Succeeds(answer("pick_save_path_in", Json{{"folder", folder_url}}), Json(url)));
    EXPECT_EQ(dialogs.save_folder, folder.path("dossier\xE9"));
    // Both forms in one answer: the choice whose name is not UTF-8 comes back as its URL, the
    // other as a plain path.
    dialogs.next_list = {{DialogOutcome::Kind::Url, url}, {DialogOutcome::Kind::Path, plain}};
    EXPECT_TRUE(Succeeds(answer("pick_open_paths", Json{{"folder", folder_url}}),
                         Json::array({url, plain})));
    EXPECT_EQ(dialogs.open_folder, folder.path("dossier\xE9"));
}

TEST_F(OwnCommands, HandsTheLaunchFileThatIsNotUtf8ByItsFileUrl) {
    const auto bytes = folder.path("caf\xE9.txt");
    testing::write_bytes(bytes, "texte");
    // The fixture's state has no launch file, so this test needs one of its own, with its own
    // table; dialogs, windows and tasks are shared.
    AppState launched{bytes};
    CallTable launch_table = own_commands(tasks, {launched, dialogs, windows, tasks});
    std::vector<Outcome> answers;
    launch_table.route({"open_launch_stream", Json::object(), Responder([&](Outcome outcome) {
                            answers.push_back(std::move(outcome));
                        })});
    tasks.run_all();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers.front().ok()) << answers.front().error();
    // This command can name such a file, whereas open_from_arg answers null for it.
    EXPECT_EQ(answers.front().value()["path"], path_for_page(bytes));
    EXPECT_EQ(answers.front().value()["text"], "texte");
}
#endif

// A file: URL that names no local file is an argument error, with nothing touched.
TEST_F(OwnCommands, RefusesAFileUrlThatNamesNoLocalFile) {
    // Refused in turn: another machine, a relative name, an escaped slash, an escaped NUL, an
    // escape that is not hexadecimal, raw bytes where escapes are due, a user name and a port. An
    // escaped slash would otherwise turn one name into two levels.
    const std::string cases[] = {
        "file://server/share/x.txt", "file:relative.txt",     "file:///tmp/a%2Fb",
        "file:///tmp/a%00b",         "file:///tmp/bad%zz",    "file:///tmp/caf\xC3\xA9 x",
        "file://user@localhost/x",   "file://localhost:80/x",
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        for (const char* command : {"save_text_file", "file_stamp", "pick_save_path_in"}) {
            // The dialog command calls its path "folder"; the message must blame the key the
            // caller used.
            const char* key = std::string_view(command) == "pick_save_path_in" ? "folder" : "path";
            // One set of arguments serves the three commands, as those a command does not know are
            // ignored.
            EXPECT_TRUE(FailsWith(
                answer(command, Json{{key, url}, {"content", "x"}, {"encoding", "UTF-8"}}),
                std::string("invalid args `") + key + "` for command `" + command + "`: `" + url +
                    "` ne désigne aucun fichier local : une adresse file: s’écrit "
                    "file:///chemin, chaque octet hors ASCII en %XX"));
        }
    }
    EXPECT_EQ(dialogs.save_count, 0) << "no dialog shown";
}

// Reads and saves answer from the I/O threads, never from the calling (main) thread; a
// document gone while its file was being read keeps no stream of it.
TEST_F(OwnCommands, FileCommandsAnswerFromTheIoThreads) {
    const auto path = folder.path("notes.txt");
    testing::write_bytes(path, std::string(TextStreams::kFirstPartSize * 2, 'n'));
    // The order counts: the commands share one file, and the two writes leave "x" and then "y" for
    // those after them. The last two have no file to give, and still answer through a task.
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"read_text_file", Json{{"path", path}}},
             {"file_stamp", Json{{"path", path}}},
             {"save_text_file", Json{{"path", path}, {"content", "x"}, {"encoding", "UTF-8"}}},
             {"write_text_file", Json{{"path", path}, {"content", "y"}}},
             {"open_text_stream", Json{{"path", path}}},
             {"open_launch_stream", Json::object()},
             {"open_from_arg", Json::object()},
         }) {
        SCOPED_TRACE(name);
        std::vector<Outcome> answers;
        table.route({name, args,
                     Responder([&](Outcome outcome) { answers.push_back(std::move(outcome)); })});
        // Checked between route() and run_all(): an answer here would mean that the work was done
        // on the caller's thread and could hold up the window.
        EXPECT_TRUE(answers.empty()) << "not answered on the calling thread";
        ASSERT_EQ(tasks.queue.size(), 1u);
        tasks.run_all();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers.front().ok()) << answers.front().error();
    }

    // The writes above left one byte, so the file is made long again: twice the first part, which
    // leaves a remainder for a stream to keep.
    testing::write_bytes(path, std::string(TextStreams::kFirstPartSize * 2, 'n'));
    std::vector<Outcome> answers;
    // The last member names the caller, the document to which a stream opened by this call would
    // belong.
    table.route({"open_text_stream", Json{{"path", path}},
                 Responder([&](Outcome outcome) { answers.push_back(std::move(outcome)); }),
                 "frame"});
    // Placed between the routing and the task, so the document is gone when the file is read. The
    // task must notice and fail, as nobody would be left to close the stream.
    state.streams().forget("frame");  // the frame went before its file was read
    tasks.run_all();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(FailsWith(answers.front(), "Lecture impossible de " + path +
                                               " : la page qui l’a demandé a été fermée"));
}

TEST_F(OwnCommands, HoldTheWindowAndTellWhichWindowsAreHeld) {
    // The hold lasts beyond its call: the question below finds it still there.
    EXPECT_TRUE(Succeeds(answer("hold_window", Json{{"window", "me-1"}}), nullptr));
    // Held windows alone are listed. An id that is not held and one that is not valid are both
    // left out without an error, so one bad id does not spoil the question for the others.
    EXPECT_TRUE(Succeeds(answer("held_windows", Json{{"windows", {"gone-2", "me-1", "../me-1"}}}),
                         Json::array({"me-1"})));
    // The id that the question passed over is an error here, since the caller would wrongly
    // believe its window held.
    EXPECT_TRUE(FailsWith(answer("hold_window", Json{{"window", "../me-1"}}),
                          "Fenêtre non signalée comme ouverte : identifiant de fenêtre invalide"));
}

TEST_F(OwnCommands, RunsTheFileCommandsWithTheirArguments) {
    const auto path = folder.path("notes.txt");
    // The unknown argument `extra` is ignored, and a write answers null.
    EXPECT_TRUE(Succeeds(
        answer("write_text_file", Json{{"path", path}, {"content", "saved"}, {"extra", 1}}),
        nullptr));
    EXPECT_TRUE(Succeeds(answer("read_text_file", Json{{"path", path}}), "saved"));
    // An error from the system names the path and gives the system's own text; it does not have
    // the "invalid args" form used for bad arguments.
    EXPECT_TRUE(FailsWith(
        answer("read_text_file", Json{{"path", folder.path("missing")}}),
        "Lecture impossible de " + folder.path("missing") + " : " + testing::os_text(ENOENT, 2)));
}

TEST_F(OwnCommands, SavesInAnEncodingAndAnswersTheWrittenFilesStamp) {
    const auto path = folder.path("notes.txt");
    const auto saved =
        answer("save_text_file",
               Json{{"path", path}, {"content", "caf\xC3\xA9\r\n"}, {"encoding", "windows-1252"}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The two UTF-8 bytes C3 A9 become the single byte E9, and CR LF stays as it was.
    EXPECT_EQ(testing::read_bytes(path), "caf\xE9\r\n");
    // The stamp answered by the save is the one a later look at the file gives, so an unchanged
    // file compares equal.
    EXPECT_TRUE(Succeeds(answer("file_stamp", Json{{"path", path}}), saved.value()["stamp"]));

    // A null encoding leaves the choice to the program, which finds the one used above.
    const auto opened = answer("open_text_stream", Json{{"path", path}, {"encoding", nullptr}});
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value()["encoding"], "WINDOWS-1252");
    // An encoding asked for is used even where the program would choose another for the same
    // bytes.
    const auto forced =
        answer("open_text_stream", Json{{"path", path}, {"encoding", "ISO-8859-15"}});
    ASSERT_TRUE(forced.ok()) << forced.error();
    EXPECT_EQ(forced.value()["encoding"], "ISO-8859-15");
}

// The stamp a save answered, given back to the next save as the page does.
TEST_F(OwnCommands, SavesOverTheExpectedStampOnly) {
    const auto path = folder.path("notes.txt");
    // The first save gives no expected stamp, so it writes whatever is there.
    const auto saved =
        answer("save_text_file",
               Json{{"path", path}, {"content", "caf\xC3\xA9\n"}, {"encoding", "UTF-8"}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Expects the stamp just answered. It matches the file, so the save goes on and the file gets
    // a new stamp.
    const auto again = answer("save_text_file", Json{{"path", path},
                                                     {"content", "neige\n"},
                                                     {"encoding", "UTF-8"},
                                                     {"expected", saved.value()["stamp"]}});
    ASSERT_TRUE(again.ok()) << again.error();
    // Uses the first stamp again, now out of date. The answer is a success whose `changed` holds
    // the file's present stamp, not an error, so the page can ask the user what to do.
    EXPECT_TRUE(Succeeds(answer("save_text_file", Json{{"path", path},
                                                       {"content", "perdu\n"},
                                                       {"encoding", "UTF-8"},
                                                       {"expected", saved.value()["stamp"]}}),
                         Json{{"changed", again.value()["stamp"]}}));
    // The refused text left no trace: the file still holds the second save.
    EXPECT_EQ(testing::read_bytes(path), "neige\n");
}

TEST_F(OwnCommands, ListsTheSupportedEncodingsForThePage) {
    // The command takes no arguments, and one it does not know is ignored.
    const auto listed = answer("text_encodings", Json{{"ignored", 1}});
    ASSERT_TRUE(listed.ok()) << listed.error();
    const Json& list = listed.value();
    // One row for each supported encoding; the count would show one left out.
    ASSERT_EQ(list.size(), supported_encodings().size());
    EXPECT_EQ(list.front(), Json::parse(R"({"name": "UTF-8", "label": "UTF-8",
                                            "region": "Unicode", "saves": true})"));
    // Rows from several regions; the stateful encodings are offered for reading only.
    const Json expected[] = {
        Json::parse(R"({"name": "WINDOWS-1252", "label": "Windows-1252",
                        "region": "Europe de l’Ouest", "saves": true})"),
        Json::parse(R"({"name": "WINDOWS-1251", "label": "Windows-1251",
                        "region": "Cyrillique", "saves": true})"),
        Json::parse(R"({"name": "SHIFT_JIS", "label": "Shift_JIS",
                        "region": "Japonais", "saves": true})"),
        Json::parse(R"({"name": "ISO-2022-JP", "label": "ISO-2022-JP",
                        "region": "Japonais", "saves": false})"),
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.dump());
        const auto name = row["name"].get<std::string>();
        // Some systems lack a converter for an encoding; its row is then not expected.
        if (!testing::runs_here(encoding_named(name), name)) continue;
        // Rows are compared whole, so a wrong label, region or `saves`, or a member too many,
        // counts as not found.
        EXPECT_NE(std::ranges::find(list, row), list.end());
    }
    const std::set<std::string> regions = {"Unicode",
                                           "Europe de l’Ouest",
                                           "Europe centrale",
                                           "Cyrillique",
                                           "Grec",
                                           "Turc",
                                           "Baltique",
                                           "Hébreu",
                                           "Arabe",
                                           "Japonais",
                                           "Chinois simplifié",
                                           "Chinois traditionnel",
                                           "Coréen",
                                           "Thaï",
                                           "Vietnamien"};
    std::set<std::string> seen;
    // Many encodings share a region; the set keeps each name once, and its sorted order is what
    // the comparison under Windows needs.
    for (const auto& row : list) seen.insert(row["region"].get<std::string>());
#ifdef _WIN32
    // Only the encodings with a code page there: some regions may have none.
    EXPECT_TRUE(std::ranges::includes(regions, seen));
#else
    // Equality works both ways: a region without an encoding fails, and so does a region name that
    // is not in the list.
    EXPECT_EQ(seen, regions);
#endif
}

TEST_F(OwnCommands, OffersTheRicherOpenDialogTextFilesFirstThenEveryFile) {
    const std::vector<std::string> text_extensions = {"txt", "csv",  "tsv",  "ini", "md",
                                                      "log", "json", "html", "css", "js"};
    struct Case {
        const char* label;
        Json args;
        // The starting folder that must reach the dialog; nothing when the page gave none or null.
        std::optional<std::string> folder;
        bool multiple;
        std::vector<DialogOutcome> chosen;
        Json expected;
    };
    // A cancelled dialog answers null and not an empty list. One file still comes as a list, and
    // several keep the order of the dialog. A file: URL is turned into a plain path, and
    // `multiple` is false unless it is given as true.
    const Case cases[] = {
        {"cancelled", Json::object(), std::nullopt, false, {}, nullptr},
        {"a file without extension, as a list",
         Json{{"folder", "/home/u/docs"}},
         "/home/u/docs",
         false,
         {{DialogOutcome::Kind::Path, "/home/u/docs/LISEZMOI"}},
         Json::array({"/home/u/docs/LISEZMOI"})},
        {"several, in order",
         Json{{"folder", nullptr}, {"multiple", true}},
         std::nullopt,
         true,
         {{DialogOutcome::Kind::Path, "/tmp/b.conf"},
          {DialogOutcome::Kind::Url, "file:///tmp/a.bak"}},
         Json::array({"/tmp/b.conf", "/tmp/a.bak"})},
        {"multiple false", Json{{"multiple", false}}, std::nullopt, false, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.next_list = c.chosen;
        EXPECT_TRUE(Succeeds(answer("pick_open_paths", c.args), c.expected));
        // Two filters exactly, text files first. The second one lets the user reach files without
        // an extension, such as LISEZMOI above.
        ASSERT_EQ(dialogs.filters.size(), 2u);
        EXPECT_EQ(dialogs.filters[0].first, "Fichiers texte");
        EXPECT_EQ(dialogs.filters[0].second, text_extensions);
        EXPECT_EQ(dialogs.filters[1].first, "Tous les fichiers");
        EXPECT_EQ(dialogs.filters[1].second, std::vector<std::string>{"*"});
        EXPECT_EQ(dialogs.open_folder, c.folder);
        EXPECT_EQ(dialogs.open_multiple, c.multiple);
    }
    // One choice that is not a local file fails the whole call, although the other is good; a
    // shorter list would hide the loss.
    dialogs.next_list = {{DialogOutcome::Kind::Path, "/tmp/a"},
                         {DialogOutcome::Kind::Url, "https://example.com/x.txt"}};
    EXPECT_TRUE(FailsWith(answer("pick_open_paths"), "Chemin invalide : URL is not a valid path"));
}

TEST_F(OwnCommands, StartsTheSaveDialogInTheFolderGivenElseAtHome) {
    // The home folder is taken from HOME, so it is set to a known value for the length of the
    // test.
    const testing::ScopedEnv home("HOME", "/home/utilisatrice");
    struct Case {
        const char* label;
        Json args;
        std::string folder;
        std::optional<std::string> name;
    };
    // A folder that is absent and one that is null are treated alike: the dialog starts at home.
    // The same holds for the name, where both mean that none is proposed.
    const Case cases[] = {
        {"last folder used", Json{{"folder", "/srv/notes"}, {"defaultName", "a.txt"}}, "/srv/notes",
         "a.txt"},
        {"untitled, no folder yet", Json{{"defaultName", "Sans titre.txt"}}, "/home/utilisatrice",
         "Sans titre.txt"},
        {"null folder and name", Json{{"folder", nullptr}, {"defaultName", nullptr}},
         "/home/utilisatrice", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The choice is built from the expected folder, so each case answers a different path and
        // none can pass on the answer of the one before.
        dialogs.next = {DialogOutcome::Kind::Path, c.folder + "/choisi.txt"};
        EXPECT_TRUE(Succeeds(answer("pick_save_path_in", c.args), c.folder + "/choisi.txt"));
        EXPECT_EQ(dialogs.save_folder, c.folder);
        EXPECT_EQ(dialogs.save_initial_name, c.name);
    }
    // An outcome built by default means cancelled, and the command turns it into null.
    dialogs.next = {};
    EXPECT_TRUE(Succeeds(answer("pick_save_path_in"), nullptr)) << "cancelled";
}

TEST_F(OwnCommands, IgnoresArgumentsOfCommandsThatTakeNone) {
    // The second set has keys named like parts of the program; a call must not be able to reach
    // them through its arguments.
    for (const Json& args : {Json::object(), Json{{"state", "x"}, {"app", 1}}}) {
        SCOPED_TRACE(args.dump());
        // Null because the fixture's state has no launch file.
        EXPECT_TRUE(Succeeds(answer("open_from_arg", args), nullptr));
        dialogs.next = {DialogOutcome::Kind::Path, "/tmp/a.txt"};
        EXPECT_TRUE(Succeeds(answer("pick_open_path", args), "/tmp/a.txt"));
    }
}

TEST_F(OwnCommands, OffersTheOpenDialogOnlyTheTextFileFilter) {
    // The answer itself does not matter here; the test looks at what the dialog was asked.
    answer("pick_open_path");
    EXPECT_EQ(dialogs.open_count, 1);
    EXPECT_EQ(dialogs.filter_name, "Fichiers texte");
    // The order counts as well. This is the list that pick_open_paths gives its first filter, but
    // here no filter for every file follows.
    EXPECT_EQ(dialogs.filter_extensions,
              (std::vector<std::string>{"txt", "csv", "tsv", "ini", "md", "log", "json", "html",
                                        "css", "js"}));
}

TEST_F(OwnCommands, ProposesTheSaveNameExactlyAsGiven) {
    struct Case {
        const char* label;
        Json args;
        std::optional<std::string> initial_name;
    };
    // An absent name and a null one both propose nothing, while an empty string is passed on as a
    // name. The last case keeps its blanks and "../", as cleaning them is not this command's work.
    const Case cases[] = {
        {"no name", Json::object(), std::nullopt},
        {"null", Json{{"defaultName", nullptr}}, std::nullopt},
        {"empty name is a name", Json{{"defaultName", ""}}, ""},
        {"no extension added", Json{{"defaultName", "notes"}}, "notes"},
        {"spaces and folders untouched", Json{{"defaultName", " ../a b.md "}}, " ../a b.md "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A value that no case expects: without it, the second case could pass on what the first
        // one left there.
        dialogs.save_initial_name = "(not shown)";
        EXPECT_TRUE(Succeeds(answer("pick_save_path", c.args), nullptr));
        EXPECT_EQ(dialogs.save_initial_name, c.initial_name);
    }
}

TEST_F(OwnCommands, TurnsWhatTheDialogGaveIntoTheAnswer) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* label;
        DialogOutcome outcome;
        std::optional<Json> value;  // nothing: the call is rejected
    };
    // JSON null is a value, the answer to a cancelled dialog, and differs from the empty optional,
    // which stands for an error. The byte E9 is replaced whether it came raw or as %E9, so these
    // commands can answer a path that does not name the file; pick_open_paths and
    // pick_save_path_in answer a file: URL for such a name.
    const Case cases[] = {
        {"cancelled", {DialogOutcome::Kind::Nothing, ""}, Json(nullptr)},
        {"path unchanged",
         {DialogOutcome::Kind::Path, "/home/u/My notes"},
         Json("/home/u/My notes")},
        {"path that is not Unicode",
         {DialogOutcome::Kind::Path, "/tmp/caf\xE9.txt"},
         Json("/tmp/caf" + replacement + ".txt")},
        {"file URL", {DialogOutcome::Kind::Url, "file:///tmp/a%20b.txt"}, Json("/tmp/a b.txt")},
        {"file URL naming bytes that are not Unicode",
         {DialogOutcome::Kind::Url, "file:///tmp/caf%E9.txt"},
         Json("/tmp/caf" + replacement + ".txt")},
        {"remote file URL", {DialogOutcome::Kind::Url, "file://server/share/x"}, std::nullopt},
        {"web URL", {DialogOutcome::Kind::Url, "https://example.com/x.txt"}, std::nullopt},
    };
    // Both commands must treat an outcome in the same way, so each case is run through both.
    for (const char* command : {"pick_open_path", "pick_save_path"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.label);
            dialogs.next = c.outcome;
            const auto outcome = answer(command);
            if (c.value) {
                EXPECT_TRUE(Succeeds(outcome, *c.value));
            } else {
                EXPECT_TRUE(FailsWith(outcome, "Chemin invalide : URL is not a valid path"));
            }
        }
    }
}

TEST_F(OwnCommands, DialogCommandsReturnAtOnceAndAnswerFromTheirTask) {
    std::vector<Outcome> answers;
    table.route({"pick_open_path", Json::object(),
                 Responder([&](Outcome outcome) { answers.push_back(std::move(outcome)); })});
    EXPECT_TRUE(answers.empty());
    // Zero shows that not even the dialog was opened during the routing.
    EXPECT_EQ(dialogs.open_count, 0) << "the dialog belongs to the task";
    ASSERT_EQ(tasks.queue.size(), 1u);

    // Set after the routing on purpose: the choice can only reach the answer if the dialog is
    // opened by the task.
    dialogs.next = {DialogOutcome::Kind::Path, "/tmp/chosen.txt"};
    tasks.run_all();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Succeeds(answers.front(), "/tmp/chosen.txt"));
}

TEST_F(OwnCommands, TheRicherDialogsTakeNoTaskAndAnswerWhenTheDialogCloses) {
    // From here the fake keeps its callback instead of calling it, so the test decides when and
    // how the dialog closes.
    dialogs.keep_open = true;
    for (const char* command : {"pick_open_paths", "pick_save_path_in"}) {
        for (const bool closed_by_user : {true, false}) {
            SCOPED_TRACE(std::string(command) + (closed_by_user ? ", chosen" : ", destroyed"));
            std::vector<Outcome> answers;
            table.route({command, Json::object(), Responder([&](Outcome outcome) {
                             answers.push_back(std::move(outcome));
                         })});
            EXPECT_TRUE(tasks.queue.empty()) << "shown from the main thread, no task waits";
            // An ASSERT, because calling an empty function below would throw.
            ASSERT_TRUE(dialogs.shown) << "the dialog is shown at once";
            EXPECT_TRUE(answers.empty()) << "answered only when it closes";
            if (closed_by_user) {
                // The callback is taken out before it is called, so `shown` is empty again for the
                // next round, and the callback is destroyed at the end of this statement without a
                // second answer.
                std::exchange(dialogs.shown, nullptr)({{DialogOutcome::Kind::Path, "/tmp/c"}});
            } else {
                // Dropping the callback also destroys the responder it holds, and that is what
                // answers the call.
                dialogs.shown = nullptr;  // a dialog that went without a response
            }
            ASSERT_EQ(answers.size(), 1u);
            if (closed_by_user) {
                // The same list of one choice becomes an array for the open command and a single
                // path for the save command.
                const Json chosen = std::string(command) == "pick_open_paths"
                                        ? Json::array({"/tmp/c"})
                                        : Json("/tmp/c");
                EXPECT_TRUE(Succeeds(answers.front(), chosen));
            } else {
                EXPECT_TRUE(FailsWith(answers.front(), "command " + std::string(command) +
                                                           " ended without an answer"));
            }
        }
    }
}

TEST_F(OwnCommands, ATaskDroppedBeforeItRanStillAnswersItsCall) {
    std::vector<Outcome> answers;
    table.route({"pick_save_path", Json::object(),
                 Responder([&](Outcome outcome) { answers.push_back(std::move(outcome)); })});
    // Destroys the task unrun, as a program that closes would. The responder inside it goes too
    // and answers in the task's place, so the page does not wait for ever.
    tasks.queue.clear();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(FailsWith(answers.front(), "command pick_save_path ended without an answer"));
}

// Each method throws: one a runtime_error, the others bad_alloc, so that the test can compare how
// the two are answered.
class ThrowingDialogs : public FileDialogs {
  public:
    DialogOutcome pick_open(const FileFilter&) override { throw std::runtime_error("gone"); }
    DialogOutcome pick_save(const std::optional<std::string>&) override { throw std::bad_alloc(); }
    void pick_open_files(const OpenRequest&, DialogDone) override { throw std::bad_alloc(); }
    void pick_save_in(const std::string&, const std::optional<std::string>&, DialogDone) override {
        throw std::bad_alloc();
    }
};

TEST_F(OwnCommands, ADialogThatThrowsStillAnswersItsCall) {
    ThrowingDialogs throwing;
    // A table of its own around the throwing dialogs; it shares the fixture's queue, so run_all()
    // still runs its tasks.
    const CallTable with_throwing = own_commands(tasks, {state, throwing, windows, tasks});
    struct Case {
        const char* command;
        const char* message;
    };
    // Inside a task a bad_alloc is answered as "out of memory", and another exception with the
    // general message. For the last two commands the bad_alloc gives the general message too: the
    // callback is destroyed with its responder as the exception passes.
    for (const auto& c :
         {Case{"pick_open_path", "command pick_open_path ended without an answer"},
          Case{"pick_save_path", "out of memory"},
          Case{"pick_open_paths", "command pick_open_paths ended without an answer"},
          Case{"pick_save_path_in", "command pick_save_path_in ended without an answer"}}) {
        SCOPED_TRACE(c.command);
        std::vector<Outcome> answers;
        // The last two dialogs throw during route() itself, with no task between, so the exception
        // must be stopped before it reaches the caller of route().
        with_throwing.route({c.command, Json::object(), Responder([&](Outcome outcome) {
                                 answers.push_back(std::move(outcome));
                             })});
        tasks.run_all();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(FailsWith(answers.front(), c.message));
    }
}

TEST(Responder, AnswersExactlyOnceWhateverHappensToIt) {
    std::vector<Outcome> answers;
    // One list for the three parts below; each part empties it first, so the counts speak of that
    // part alone.
    const auto sink = [&](Outcome outcome) { answers.push_back(std::move(outcome)); };

    {
        // The inner blocks make the destructors run before the checks. Here the responder has
        // answered, so its end must add nothing and the list stays at one.
        Responder answered("read_text_file", sink);
        answered.respond(Outcome::success("first"));
        // The second answer is dropped without an error: the first one stands.
        answered.respond(Outcome::success("second"));
        EXPECT_TRUE(answered.answered());
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Succeeds(answers[0], "first"));

    answers.clear();
    {
        Responder original("write_text_file", sink);
        // Moving hands over the duty to answer along with the command's name. Both objects end
        // here, and only the new owner speaks.
        Responder moved(std::move(original));
    }
    ASSERT_EQ(answers.size(), 1u) << "the moved-from responder stays silent";
    EXPECT_TRUE(FailsWith(answers[0], "command write_text_file ended without an answer"));

    answers.clear();
    {
        Responder first("one", sink);
        Responder second("two", sink);
        // Assigning over a responder that has not answered would lose its call, so that call is
        // answered now. `first` then stands for "two" and answers it when the block ends, while
        // `second` stays silent.
        first = std::move(second);
        EXPECT_EQ(answers.size(), 1u) << "the replaced call is answered at once";
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(FailsWith(answers[0], "command one ended without an answer"));
    EXPECT_TRUE(FailsWith(answers[1], "command two ended without an answer"));
}

}  // namespace
}  // namespace tessavin
