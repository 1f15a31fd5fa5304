#include "web_process_restarts.hpp"

#include <cstdio>
#include <string>

#include "boxed.hpp"
#include "tessavin/config.hpp"
#include "tessavin/window_locks.hpp"

namespace tessavin::shell {
namespace {

constexpr auto kWindow = std::chrono::minutes(1);

// Holds references only, so both objects must outlive the signal connection.
struct Restart {
    WebProcessRestarts& restarts;
    WindowHandle& window;
};

void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason,
                               gpointer data) {
    // Every reason counts alike (a crash, the memory limit, a kill): the page is gone either way.
    // A window closing takes its view along without this signal; the check is for certainty.
    if (gtk_widget_in_destruction(GTK_WIDGET(web_view))) return;
    auto& [restarts, window] = boxed<Restart>(data);
    if (restarts.terminated(WebProcessRestarts::Clock::now())) {
        webkit_web_view_load_uri(web_view, std::string(config::editor_url()).c_str());
        return;
    }
    std::fprintf(stderr,
                 "l'éditeur s'est arrêté %zu fois en une minute : la fenêtre se ferme, le texte "
                 "non enregistré reviendra au prochain démarrage\n",
                 restarts.recent(WebProcessRestarts::Clock::now()));
    // Not while the view is still telling of its process: destroyed from the main loop.
    if (GtkWindow* main = window.get()) {
        // The idle source holds its own reference to the window, so the pointer stays valid even
        // if the window is destroyed before the callback runs; the reference is dropped when the
        // source goes.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer closing) {
                gtk_widget_destroy(GTK_WIDGET(closing));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(main), g_object_unref);
    }
}

}  // namespace

// The termination is counted before the comparison: with a limit of 5, the fifth within a minute
// still reloads the editor and the sixth returns false.
bool WebProcessRestarts::terminated(Clock::time_point now) {
    forget_before(now);
    times_.push_back(now);
    return times_.size() <= kMaxPerMinute;
}

std::size_t WebProcessRestarts::recent(Clock::time_point now) {
    forget_before(now);
    return times_.size();
}

// Times are added in order, so the oldest is in front and the loop can stop at the first recent
// one. A termination exactly one minute old is dropped.
void WebProcessRestarts::forget_before(Clock::time_point now) {
    while (!times_.empty() && now - times_.front() >= kWindow) times_.pop_front();
}

void restart_web_process_when_gone(WebKitWebView* web_view, WebProcessRestarts& restarts,
                                   WindowHandle& window) {
    g_signal_connect_data(
        web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
        box(Restart{restarts, window}),
        [](gpointer data, GClosure*) { destroy_box<Restart>(data); }, GConnectFlags{});
}

Json resume_window(WebProcessRestarts& restarts, WindowLocks& windows) {
    const auto id = windows.held_id();
    if (id.empty()) return nullptr;
    Json answer = Json::object();
    answer["window"] = id;
    answer["crashes"] = restarts.recent(WebProcessRestarts::Clock::now());
    return answer;
}

}  // namespace tessavin::shell
