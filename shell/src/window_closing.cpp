#include "window_closing.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tessavin/commands.hpp"

namespace tessavin::shell {
namespace {

// Destroys the window from the main loop, so that whatever runs now (a call's answer, a
// signal) finishes first. Takes a reference on the window for the wait.
void destroy_soon(GtkWindow* window) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            gtk_widget_destroy(GTK_WIDGET(data));
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), nullptr);
}

struct CloseRequest {
    std::string document;
    Responder responder;
};

// The pages waiting to hear of a close, all on the main thread, and whether they were told.
struct CloseRequests {
    std::vector<CloseRequest> pending;
    bool asked = false;

    void wait(Call& call) {
        forget(call.document);
        pending.push_back({call.document, std::move(call.responder)});
    }

    void forget(std::string_view document) {
        std::erase_if(pending,
                      [&](const CloseRequest& request) { return request.document == document; });
    }
};

CloseRequests& requests() {
    static auto* const all = new CloseRequests;
    return *all;
}

gboolean on_delete_event(GtkWidget* window, GdkEvent*, gpointer) {
    auto& all = requests();
    if (all.asked || all.pending.empty()) {
        return FALSE;  // closes now
    }
    all.asked = true;
    for (auto& request : std::exchange(all.pending, {})) {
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

}  // namespace

void add_window_closing(CallTable& table, WindowHandle& window) {
    table.add("close_window", CallTable::Runs::Now, [&window](Call& call) {
        call.respond(Outcome::success(nullptr));
        if (GtkWindow* main = window.get()) destroy_soon(main);
    });
    table.add("wait_for_close_request", CallTable::Runs::Now,
              [](Call& call) { requests().wait(call); });
}

void ask_page_before_closing(GtkWindow* window) {
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), nullptr);
}

void forget_close_requests(std::string_view document) {
    requests().forget(document);
}

void forget_all_close_requests() {
    requests().pending.clear();
}

}  // namespace tessavin::shell
