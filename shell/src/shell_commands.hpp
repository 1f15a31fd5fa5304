#pragma once

#include "tessavin/call_table.hpp"
#include "tessavin/task_runner.hpp"
#include "window_handle.hpp"

namespace tessavin {
class AppState;
class WindowLocks;
}  // namespace tessavin

namespace tessavin::shell {

class Announcer;
class CloseRequests;
class FileWatches;
class Printing;
class RefusedDownloads;
class Spelling;
class WebProcessRestarts;

// What the shell's own commands reach besides their arguments: the objects run_shell owns.
struct ShellContext {
    // The huge files' views, whose lines the clipboard takes.
    AppState& state;
    const WindowHandle& main_window;
    FileWatches& watches;
    CloseRequests& close_requests;
    Printing& printing;
    RefusedDownloads& refused_downloads;
    WebProcessRestarts& restarts;
    WindowLocks& windows;
    // Where a save as administrator waits for pkexec, which waits for the user.
    TaskRunner& io;
    Spelling& spelling;
    Announcer& announcer;
};

// Adds the commands the shell answers itself (watch_file, print_document, close_window, ...),
// one row each, to the call table; each runs on the main thread and answers now or when its
// event comes.
void add_shell_commands(CallTable& table, ShellContext context);

}  // namespace tessavin::shell
