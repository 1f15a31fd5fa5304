// Application information and the window queries.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "service_operations.hpp"
#include "tessavin/config.hpp"

namespace tessavin::shell::operations {
namespace {

// Json needs an owning string, so the view is copied and may point to a temporary, as in
// app_shell_version.
void answer_text(Call& call, std::string_view text) {
    call.responder.respond(Outcome::success(Json(std::string(text))));
}

// The window is gone only while the program is closing.
GtkWindow* window_or_answer(Call& call, const ServiceContext& context) {
    // A null return means the call has already been answered, so callers only skip their work and
    // must not respond again.
    GtkWindow* window = context.main_window.get();
    if (window == nullptr) call.responder.respond(Outcome::failure("window not found"));
    return window;
}

}  // namespace

// The application queries leave the context untouched, so they still answer when the window is
// gone.
void app_name(Call& call, const ServiceContext&) {
    answer_text(call, config::kProductName);
}

void app_version(Call& call, const ServiceContext&) {
    answer_text(call, config::kVersion);
}

void app_identifier(Call& call, const ServiceContext&) {
    answer_text(call, config::kIdentifier);
}

void app_shell_version(Call& call, const ServiceContext&) {
    // These functions report the WebKitGTK library loaded at run time, which can differ from the
    // headers the shell was built with.
    answer_text(call, std::to_string(webkit_get_major_version()) + "." +
                          std::to_string(webkit_get_minor_version()) + "." +
                          std::to_string(webkit_get_micro_version()));
}

void window_title(Call& call, const ServiceContext& context) {
    if (GtkWindow* window = window_or_answer(call, context)) {
        const char* title = gtk_window_get_title(window);
        // GTK returns null for a window whose title was never set; the page gets an empty string
        // then.
        answer_text(call, title != nullptr ? title : "");
    }
}

// In physical pixels, as the page's devicePixelRatio would count them.
void window_inner_size(Call& call, const ServiceContext& context) {
    if (GtkWindow* window = window_or_answer(call, context)) {
        int width = 0;
        int height = 0;
        gtk_window_get_size(window, &width, &height);
        // GTK measures in logical pixels: a window of 800 by 600 at scale factor 2 answers 1600 by
        // 1200.
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
        call.responder.respond(
            Outcome::success(Json{{"width", width * scale}, {"height", height * scale}}));
    }
}

void window_is_maximized(Call& call, const ServiceContext& context) {
    if (GtkWindow* window = window_or_answer(call, context)) {
        // gboolean is an int, so without the comparison the JSON would hold 0 or 1 instead of
        // false or true.
        call.responder.respond(Outcome::success(Json(gtk_window_is_maximized(window) != FALSE)));
    }
}

void window_toggle_maximize(Call& call, const ServiceContext& context) {
    if (GtkWindow* window = window_or_answer(call, context)) {
        if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
        // Maximizing is a request to the window manager, so null means it was made;
        // window.is_maximized may still report the old state right afterwards.
        call.responder.respond(Outcome::success(nullptr));
    }
}

}  // namespace tessavin::shell::operations
