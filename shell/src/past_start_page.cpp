/*
 * Listens to a web view's load signal until the wanted event comes at an address other than the
 * start page, then disconnects and runs the callback. The signal connection owns the boxed state.
 */
#include "past_start_page.hpp"

#include <string>
#include <utility>

#include "boxed.hpp"
#include "tessavin/config.hpp"

namespace tessavin::shell {
namespace {

struct Waiting {
    WebKitLoadEvent event;
    std::function<void()> then;
    gulong handler = 0;
};

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
    auto& waiting = boxed<Waiting>(data);
    const std::string start_page(config::kStartAddress);
    if (event != waiting.event ||
        g_strcmp0(webkit_web_view_get_uri(web_view), start_page.c_str()) == 0) {
        return;
    }
    // Taken out before the disconnect, which lets the box go. Disconnecting before the call keeps
    // a load that `then` starts from running it twice.
    auto then = std::move(waiting.then);
    g_signal_handler_disconnect(web_view, waiting.handler);  // `waiting` goes with it
    then();
}

}  // namespace

void once_past_start_page(WebKitWebView* web_view, WebKitLoadEvent event,
                          std::function<void()> then) {
    auto* waiting = new Waiting{event, std::move(then)};
    waiting->handler = g_signal_connect_data(
        web_view, "load-changed", G_CALLBACK(on_load_changed), waiting,
        [](gpointer data, GClosure*) { destroy_box<Waiting>(data); }, GConnectFlags{});
}

}  // namespace tessavin::shell
