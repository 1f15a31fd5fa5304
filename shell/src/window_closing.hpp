#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "tessavin/call.hpp"

namespace tessavin::shell {

inline constexpr unsigned kPageCloseGraceSeconds = 5;

// Closing the main window goes through the page, which keeps its drafts and session first:
// the pending `wait_for_close_request` calls, a long poll answered null when the user closes
// the window (its close button, Alt+F4); one waits per document, a newer one replacing it. The
// page then calls `close_window` (close_window_soon). Main thread only.
class CloseRequests {
  public:
    void wait(Call& call);
    void forget(std::string_view document);
    void forget_all();

    // Routes the window's close button through the pending requests: the window stays until
    // the page calls `close_window`, at most kPageCloseGraceSeconds. Without a page waiting,
    // or when the user asks a second time, it closes at once. The window goes before this object.
    void ask_page_before_closing(GtkWindow* window);

  private:
    struct Request {
        std::string document;
        Responder responder;
    };

    static gboolean on_delete_event(GtkWidget* window, GdkEvent*, gpointer self);

    std::vector<Request> pending_;
    bool asked_ = false;
};

// Destroys the window from the main loop, so that whatever runs now (a call's answer, a
// signal) finishes first; the program ends with it. `close_window` answers null, then this.
void close_window_soon(GtkWindow* window);

}  // namespace tessavin::shell
