#include "window_geometry.hpp"

#include "tessavin/config.hpp"

namespace tessavin::shell {
namespace {

constexpr const char* kGroup = "window";
// Larger than any screen: a value past it is not a size the window had.
constexpr int kLargest = 32768;
// Written once the user has stopped resizing for this long, not at every step of a drag.
constexpr guint kWriteDelayMs = 500;

struct Remembered {
    std::string path;
    WindowGeometry geometry;
    guint pending = 0;
};

void write_now(Remembered& remembered) {
    if (remembered.pending != 0) {
        g_source_remove(remembered.pending);
        remembered.pending = 0;
    }
    write_window_geometry(remembered.path, remembered.geometry);
}

void write_soon(Remembered& remembered) {
    if (remembered.pending != 0) return;
    remembered.pending = g_timeout_add(
        kWriteDelayMs,
        [](gpointer data) {
            auto& later = *static_cast<Remembered*>(data);
            later.pending = 0;
            write_window_geometry(later.path, later.geometry);
            return G_SOURCE_REMOVE;
        },
        &remembered);
}

// Each size the window system gives, as it comes: a window closed right after a resize closes
// after that event, and before its next layout.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto& remembered = *static_cast<Remembered*>(data);
    GtkWindow* window = GTK_WINDOW(widget);
    // A maximised window keeps the size it had before, to come back to it when unmaximised.
    if (gtk_window_is_maximized(window)) return FALSE;
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    if (width == remembered.geometry.width && height == remembered.geometry.height) return FALSE;
    remembered.geometry.width = width;
    remembered.geometry.height = height;
    write_soon(remembered);
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& remembered = *static_cast<Remembered*>(data);
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (maximized != remembered.geometry.maximized) {
        remembered.geometry.maximized = maximized;
        write_soon(remembered);
    }
    return FALSE;
}

}  // namespace

std::optional<WindowGeometry> read_window_geometry(const std::string& path) {
    g_autoptr(GKeyFile) file = g_key_file_new();
    if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        return std::nullopt;
    }
    g_autoptr(GError) width_error = nullptr;
    g_autoptr(GError) height_error = nullptr;
    const int width = g_key_file_get_integer(file, kGroup, "width", &width_error);
    const int height = g_key_file_get_integer(file, kGroup, "height", &height_error);
    if (width_error != nullptr || height_error != nullptr) return std::nullopt;
    const auto& settings = config::kMainWindow;
    if (width < settings.min_width || height < settings.min_height || width > kLargest ||
        height > kLargest) {
        return std::nullopt;
    }
    // A missing or unreadable flag is a window that was not maximised.
    const bool maximized = g_key_file_get_boolean(file, kGroup, "maximized", nullptr) != FALSE;
    return WindowGeometry{width, height, maximized};
}

bool write_window_geometry(const std::string& path, const WindowGeometry& geometry) {
    g_autoptr(GKeyFile) file = g_key_file_new();
    g_key_file_set_integer(file, kGroup, "width", geometry.width);
    g_key_file_set_integer(file, kGroup, "height", geometry.height);
    g_key_file_set_boolean(file, kGroup, "maximized", geometry.maximized);
    gsize length = 0;
    g_autofree char* text = g_key_file_to_data(file, &length, nullptr);
    return g_file_set_contents(path.c_str(), text, static_cast<gssize>(length), nullptr) != FALSE;
}

void remember_window_geometry(GtkWindow* window, std::string path) {
    const auto& settings = config::kMainWindow;
    const auto kept = read_window_geometry(path);
    auto* remembered = new Remembered{
        std::move(path), kept.value_or(WindowGeometry{settings.width, settings.height, false})};
    gtk_window_set_default_size(window, remembered->geometry.width, remembered->geometry.height);
    if (remembered->geometry.maximized) gtk_window_maximize(window);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), remembered);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), remembered);
    // The last change is written as the window goes, then the state with it.
    g_signal_connect_data(
        window, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { write_now(*static_cast<Remembered*>(data)); }),
        remembered, [](gpointer data, GClosure*) { delete static_cast<Remembered*>(data); },
        static_cast<GConnectFlags>(0));
}

}  // namespace tessavin::shell
