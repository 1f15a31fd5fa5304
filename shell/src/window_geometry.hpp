#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace tessavin::shell {

// The main window's size (its client area when not maximised, in GTK's units) and whether it was
// maximised, as the last window to change them left them.
struct WindowGeometry {
    int width;
    int height;
    bool maximized;

    bool operator==(const WindowGeometry&) const = default;
};

// The geometry kept in `path` (a key file), or nullopt when there is none worth taking: the
// file missing or unreadable, a size missing, below the window's minimum or beyond any screen.
std::optional<WindowGeometry> read_window_geometry(const std::string& path);

// Writes `geometry` to `path` whole (a temporary file renamed over it); false when it could not.
bool write_window_geometry(const std::string& path, const WindowGeometry& geometry);

// Gives `window` the geometry kept in `path`, before it is shown, and keeps its size and
// maximised state there whenever the user changes them (a moment after, and as it closes).
void remember_window_geometry(GtkWindow* window, std::string path);

}  // namespace tessavin::shell
