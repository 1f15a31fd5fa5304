#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstddef>
#include <deque>

#include "tessavin/outcome.hpp"
#include "window_handle.hpp"

namespace tessavin {
class WindowLocks;
}  // namespace tessavin

namespace tessavin::shell {

// The web process may end under the window (a crash, the kernel's out-of-memory kill, the
// engine's memory limit). The window then loads the editor again and keeps its window's lock:
// it is still on screen, so no other window may take its session and drafts. The new page
// asks `resume_window` which window it is and takes up that window's session and drafts.
class WebProcessRestarts {
  public:
    using Clock = std::chrono::steady_clock;

    // Past this many terminations within a minute the editor itself is failing, not one of its
    // documents: the window closes instead of loading it again (the drafts keep the text).
    static constexpr std::size_t kMaxPerMinute = 5;

    // Counts a termination at `now`; whether the window should load the editor again.
    bool terminated(Clock::time_point now);

    // The terminations within the minute before `now`.
    std::size_t recent(Clock::time_point now);

  private:
    void forget_before(Clock::time_point now);

    std::deque<Clock::time_point> times_;
};

// Loads the editor again in `web_view` each time its web process ends, or closes `window` when
// it keeps ending (see WebProcessRestarts). Main thread only.
void restart_web_process_when_gone(WebKitWebView* web_view, WebProcessRestarts& restarts,
                                   WindowHandle& window);

// The answer of `resume_window`: null while the program holds no window's lock (the first page
// of the program names a new window), else {window, crashes}: the id of the window the program
// holds, which the page dying before this one held, and the web process's terminations within
// the last minute.
Json resume_window(WebProcessRestarts& restarts, WindowLocks& windows);

}  // namespace tessavin::shell
