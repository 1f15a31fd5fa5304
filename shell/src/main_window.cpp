#include "main_window.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "tessavin/config.hpp"

namespace tessavin::shell {
namespace {

constexpr auto& kSettings = config::kMainWindow;

void set_window_icon(GtkWindow* window) {
    const auto pixels = config::window_icon_rgba();
    // The pixels are static data: nothing to free.
    g_autoptr(GdkPixbuf) icon = gdk_pixbuf_new_from_data(
        pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::kWindowIconSize,
        config::kWindowIconSize, config::kWindowIconSize * 4, nullptr, nullptr);
    gtk_window_set_icon(window, icon);
}

// Whether the kernel offers a GPU render node the engine could draw with.
bool has_render_node() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, bool controlled_by_automation) {
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                       "is-controlled-by-automation",
                                                       controlled_by_automation, nullptr));
    // Without a GPU the engine composites every frame through software GL (llvmpipe): a
    // blinking caret then keeps a core 10-25 % busy and each keystroke costs tens of
    // milliseconds. Drawing the page directly is much cheaper there and looks the same.
    if (!has_render_node()) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    return view;
}

GtkWindow* create_main_window(WebKitWebView* web_view) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, std::string(kSettings.title).c_str());
    gtk_window_set_default_size(window, kSettings.width, kSettings.height);
    GdkGeometry minimum{};
    minimum.min_width = kSettings.min_width;
    minimum.min_height = kSettings.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, kSettings.resizable);
    set_window_icon(window);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_widget_grab_focus(GTK_WIDGET(web_view));
    return window;
}

}  // namespace tessavin::shell
