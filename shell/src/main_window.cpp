#include "main_window.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "past_start_page.hpp"
#include "tessavin/config.hpp"
#include "window_geometry.hpp"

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

// The page draws its own caret and blinks it for a while after each key or click; the engine's
// caret under it is hidden, yet each blink of that one repaints the page, twice a second for as
// long as the text has focus (0.4-0.6 % of a core without a GPU, most of what the program used
// at rest). The engine blinks its caret at GTK's pace, so the program slows GTK's pace down to
// once a day. Turning the blink off in GTK instead makes the engine repaint the caret at every
// frame. The page blinks its text fields' carets itself; a native dialog's field shows it steadily.
// Under WebDriver the pace stays GTK's: a screenshot waits for the engine's next paint, which a
// page at rest then never makes.
constexpr gint kEngineCaretBlinkMs = 24 * 60 * 60 * 1000;

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, bool controlled_by_automation) {
    if (!controlled_by_automation) {
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink-time", kEngineCaretBlinkMs,
                     nullptr);
    }
    const bool gpu = has_render_node();
    // Overlay scrollbars show at each scroll and fade out over the next second, a frame drawn
    // at every step of the fade: without a GPU that kept both processes busy for a second after
    // each jump in the text (Ctrl+End), about 0.3 s of processor time. Scrollbars that stay
    // drawn cost one frame.
    if (!gpu) g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                       "is-controlled-by-automation",
                                                       controlled_by_automation, nullptr));
    // A page kept in the back-forward cache would come back with its bridge retired (it went
    // at pagehide, and the shell let go of its streams and watches then): without the cache,
    // going back loads the editor again, a new document that binds and asks afresh.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view), FALSE);
    // Without a GPU the engine composites every frame through software GL (llvmpipe): a
    // blinking caret then keeps a core 10-25 % busy and each keystroke costs tens of
    // milliseconds. Drawing the page directly is much cheaper there and looks the same.
    if (!gpu) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    return view;
}

GtkWindow* create_main_window(WebKitWebView* web_view, const std::string& geometry_file,
                              Announcer& announcer) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, std::string(kSettings.title).c_str());
    remember_window_geometry(window, geometry_file);
    GdkGeometry minimum{};
    minimum.min_width = kSettings.min_width;
    minimum.min_height = kSettings.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, kSettings.resizable);
    set_window_icon(window);

    gtk_container_add(GTK_CONTAINER(window), announcer.wrap(GTK_WIDGET(web_view)));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // The start page shows nothing and moves on at once, but a view on screen has the engine
    // paint it first, the whole window into fresh memory, which held the move on by about 10 ms.
    gtk_widget_set_no_show_all(GTK_WIDGET(web_view), TRUE);
    once_past_start_page(web_view, WEBKIT_LOAD_COMMITTED, [web_view] {
        gtk_widget_show(GTK_WIDGET(web_view));
        gtk_widget_grab_focus(GTK_WIDGET(web_view));
    });
    gtk_widget_show_all(GTK_WIDGET(window));
    return window;
}

}  // namespace tessavin::shell
