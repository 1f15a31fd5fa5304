/*
 * Answers WebDriver sessions with the window that already exists instead of opening one. When the
 * context starts a session, the handler gives it the program's name and version, then connects to
 * its request for a view and to its end. Both of those handlers read the one boxed pair of
 * pointers made at registration.
 */
#include "automation.hpp"

#include <cstdio>
#include <string>

#include "boxed.hpp"
#include "tessavin/config.hpp"

namespace tessavin::shell {
namespace {

struct Driven {
    WebKitWebView* view;
    GtkWindow* window;
};

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    // WebDriver clients find the program by this name (their browserName).
    webkit_application_info_set_name(info, std::string(config::kPackageName).c_str());
    unsigned major = 0;
    unsigned minor = 0;
    unsigned micro = 0;
    // Parts absent from the version keep their zero: "1.4" would be announced as 1, 4, 0.
    std::sscanf(std::string(config::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);

    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer driven) {
                         return boxed<Driven>(driven).view;
                     }),
                     data);
    g_signal_connect(session, "will-close",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer driven) {
                         gtk_widget_destroy(GTK_WIDGET(boxed<Driven>(driven).window));
                     }),
                     data);
}

}  // namespace

void serve_automation_sessions(WebKitWebContext* context, WebKitWebView* main_view,
                               GtkWindow* main_window) {
    // A driver closes its window through the web view; a page cannot, outside automation.
    g_signal_connect_swapped(main_view, "close", G_CALLBACK(gtk_widget_destroy), main_window);
    // This connection owns the box and frees it when the handler goes away. The session handlers
    // receive the same pointer with no destroy function, so they only borrow it.
    g_signal_connect_data(
        context, "automation-started", G_CALLBACK(on_automation_started),
        box(Driven{main_view, main_window}),
        [](gpointer data, GClosure*) { destroy_box<Driven>(data); }, GConnectFlags{});
}

}  // namespace tessavin::shell
