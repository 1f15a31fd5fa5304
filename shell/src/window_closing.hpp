#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "tessavin/call_table.hpp"
#include "window_handle.hpp"

namespace tessavin::shell {

// Closing the main window goes through the page, which keeps its drafts and session first:
// - `close_window`: answers null, then destroys the main window once the answer is on its
//   way, which ends the program. The page calls it for « Quitter » and when asked to close.
// - `wait_for_close_request`: a long poll, answered null when the user closes the window
//   (its close button, Alt+F4). One waits per document; a newer one replaces it.
void add_window_closing(CallTable& table, WindowHandle& window);

// Routes the window's close button through the pending `wait_for_close_request`: the window
// stays until the page calls `close_window`, at most kPageCloseGraceSeconds. Without a page
// waiting, or when the user asks a second time, it closes at once.
void ask_page_before_closing(GtkWindow* window);

inline constexpr unsigned kPageCloseGraceSeconds = 5;

// Drops the pending request of a document that is gone, or of all of them.
void forget_close_requests(std::string_view document);
void forget_all_close_requests();

}  // namespace tessavin::shell
