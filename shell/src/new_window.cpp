#include "new_window.hpp"

#include <glib.h>

#include <string>

namespace tessavin::shell {

Outcome open_new_window() {
    // The running executable itself, even when its file was replaced or moved since it started,
    // so that the new window is this build with this editor address.
    std::string program = "/proc/self/exe";
    std::string name = g_get_prgname() != nullptr ? g_get_prgname() : "tessavin-notepad";
    char* argv[] = {program.data(), name.data(), nullptr};
    g_autoptr(GError) error = nullptr;
    // Without DO_NOT_REAP_CHILD, GLib starts it through an intermediate child: the new window is
    // no child of this one, and lives on when this window closes.
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr,
                       nullptr, &error)) {
        return Outcome::failure(std::string("Nouvelle fenêtre impossible : ") + error->message);
    }
    return Outcome::success(nullptr);
}

}  // namespace tessavin::shell
