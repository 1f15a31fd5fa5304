// Every operation the shell's call table routes has its row in docs/BRIDGE.md.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "announcer.hpp"
#include "file_watch.hpp"
#include "page_calls.hpp"
#include "printing.hpp"
#include "spelling.hpp"
#include "tessavin/app_state.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/window_locks.hpp"
#include "web_process_restarts.hpp"
#include "window_closing.hpp"
#include "window_navigation.hpp"

namespace tessavin {
namespace {

// Stands in for the real dialogs so that a call table can be built without a display. Each method
// answers with a default DialogOutcome.
class NoDialogs : public FileDialogs {
  public:
    DialogOutcome pick_open(const FileFilter&) override { return {}; }
    DialogOutcome pick_save(const std::optional<std::string>&) override { return {}; }
    // The outcome is handed to `done` before this returns, so a caller must be ready for the
    // callback to run inside its own call.
    void pick_open_files(const OpenRequest&, DialogDone done) override { done({}); }
    void pick_save_in(const std::string&, const std::optional<std::string>&,
                      DialogDone done) override {
        done({});
    }
};

class NoTasks : public TaskRunner {
  public:
    // The function is dropped without being run, so nothing may wait for its result. That is
    // enough here, as the test asks the table only for names.
    void spawn(std::function<void()>) override {}
};

// The `names` in the first cell of each table row ("| `app.name`, `app.version` | …").
std::set<std::string> documented_names(std::istream& document) {
    std::set<std::string> names;
    std::string line;
    while (std::getline(document, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        // For "| `a.b` | x" the search finds " |" at 7, and the 7 - 2 = 5 characters from index 2
        // are "`a.b`". Starting at 1 skips the row's own leading bar.
        const auto cell = line.substr(2, line.find(" |", 1) - 2);
        for (auto open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            const auto close = cell.find('`', open + 1);
            if (close == std::string::npos) break;
            names.insert(cell.substr(open + 1, close - open - 1));
            // Going on after the closing backtick keeps the ", " between two names from being read
            // as a name.
            open = close + 1;
        }
    }
    return names;
}

TEST(BridgeDocument, HasARowForEveryOperationThePageCanCall) {
    std::ifstream document(NOTEPAD_BRIDGE_DOCUMENT);
    // Stopping here keeps an unreadable document from being reported as one missing row per
    // operation.
    ASSERT_TRUE(document) << "cannot read " << NOTEPAD_BRIDGE_DOCUMENT;
    const auto documented = documented_names(document);

    AppState state(std::nullopt);
    NoDialogs dialogs;
    WindowLocks windows(std::filesystem::temp_directory_path() / "tessavin-bridge-rows-test");
    NoTasks tasks;
    shell::WindowHandle main_window;
    shell::WebProcessRestarts restarts;
    shell::FileWatches watches;
    shell::CloseRequests close_requests;
    shell::Printing printing;
    shell::RefusedDownloads refused_downloads;
    shell::Spelling spelling;
    shell::Announcer announcer;
    // Declared after everything its calls are given, so it is destroyed before them.
    CallTable calls(tasks);
    shell::add_page_calls(
        calls, {state, dialogs, windows, tasks, main_window, restarts, watches, close_requests,
                printing, refused_downloads, spelling, announcer});

    // These two names show that the table was filled: with an empty one the loop below would pass
    // without checking anything.
    ASSERT_TRUE(calls.has("read_text_file"));
    ASSERT_TRUE(calls.has("dialog.open"));
    for (const auto name : calls.names()) {
        // The check runs one way: a row for an operation the table lacks is not reported.
        // ADD_FAILURE does not stop the test, so one run names every missing row.
        if (documented.count(std::string(name)) == 0) {
            ADD_FAILURE() << "docs/BRIDGE.md has no row for " << name;
        }
    }
}

}  // namespace
}  // namespace tessavin
