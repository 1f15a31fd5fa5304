#pragma once

#include <gtk/gtk.h>

namespace tessavin::shell {

// The main window for the services that act on it: null before it exists and
// after it is destroyed. Main thread only.
class WindowHandle {
  public:
    WindowHandle() = default;
    ~WindowHandle() { detach(); }
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    void attach(GtkWindow* window) {
        detach();
        window_ = window;
        g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }

    GtkWindow* get() const { return window_; }

  private:
    void detach() {
        if (window_ != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            window_ = nullptr;
        }
    }

    GtkWindow* window_ = nullptr;
};

}  // namespace tessavin::shell
