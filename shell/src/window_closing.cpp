/*
 * Parks the page's close-request calls until the user closes the window, then answers them all and
 * leaves the page a grace period to finish its work. The first close with a call pending is held
 * back and starts a timer; any later one goes through. The window is then destroyed by
 * close_window_soon or by that timer, whichever comes first.
 */
#include "window_closing.hpp"

#include <utility>

namespace tessavin::shell {

void close_window_soon(GtkWindow* window) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            // The reference taken at scheduling keeps this pointer valid even if the window was
            // destroyed meanwhile.
            gtk_widget_destroy(GTK_WIDGET(data));
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), nullptr);
}

void CloseRequests::wait(Call& call) {
    forget(call.document);
    pending_.push_back({call.document, std::move(call.responder)});
}

void CloseRequests::forget(std::string_view document) {
    std::erase_if(pending_, [&](const Request& request) { return request.document == document; });
}

void CloseRequests::forget_all() {
    pending_.clear();
}

void CloseRequests::ask_page_before_closing(GtkWindow* window) {
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
}

gboolean CloseRequests::on_delete_event(GtkWidget* window, GdkEvent*, gpointer self) {
    auto& requests = *static_cast<CloseRequests*>(self);
    if (requests.asked_ || requests.pending_.empty()) {
        return FALSE;  // closes now
    }
    requests.asked_ = true;
    // Emptied before answering, so a wait() made during an answer cannot disturb the loop.
    for (auto& request : std::exchange(requests.pending_, {})) {
        request.responder.respond(Outcome::success(nullptr));
    }
    // A page that does not answer in time does not keep the window open.
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kPageCloseGraceSeconds,
        [](gpointer data) {
            gtk_widget_destroy(GTK_WIDGET(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), g_object_unref);
    return TRUE;
}

}  // namespace tessavin::shell
