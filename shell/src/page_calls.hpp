#pragma once

#include "tessavin/call_table.hpp"
#include "window_handle.hpp"

namespace tessavin {
class AppState;
class FileDialogs;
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

// Everything the page's calls reach besides their arguments.
struct PageCallContext {
    AppState& state;
    FileDialogs& dialogs;
    WindowLocks& windows;
    TaskRunner& io;
    WindowHandle& main_window;
    WebProcessRestarts& restarts;
    FileWatches& watches;
    CloseRequests& close_requests;
    Printing& printing;
    RefusedDownloads& refused_downloads;
    Spelling& spelling;
    Announcer& announcer;
};

// Adds every operation a page can call, own commands and services, to the bridge's table.
void add_page_calls(CallTable& calls, PageCallContext context);

}  // namespace tessavin::shell
