#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tessavin::shell {

// Lets WebKitWebDriver drive the main window: its session is answered with the main
// web view, and ending the session closes the window.
void serve_automation_sessions(WebKitWebContext* context, WebKitWebView* main_view,
                               GtkWindow* main_window);

}  // namespace tessavin::shell
