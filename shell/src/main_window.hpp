#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "announcer.hpp"

namespace tessavin::shell {

// A web view of `context`, set up like every web view of the program.
WebKitWebView* create_web_view(WebKitWebContext* context, bool controlled_by_automation);

// The main window `main` around `web_view`, shown: the size and maximised state kept in
// `geometry_file` by the last window (1100 x 750 client area at first), at least 640 x 480, no
// maximum, placed by the window system, with `announcer`'s notification over the web view,
// which is shown and focused once a page other than the start page commits. Closing it ends the
// loop.
GtkWindow* create_main_window(WebKitWebView* web_view, const std::string& geometry_file,
                              Announcer& announcer);

}  // namespace tessavin::shell
