// The opener service: addresses and folders through the desktop's default handlers.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "boxed.hpp"
#include "opener_address.hpp"
#include "service_operations.hpp"
#include "spelling.hpp"
#include "tessavin/text.hpp"

namespace tessavin::shell::operations {
namespace {

// Carries the responder through GIO's untyped callback data until the launch finishes.
struct PendingLaunch {
    Responder responder;
};

// Takes the responder over and answers once, when the launch has finished: null on success, or
// GLib's own message on failure. Both opener operations end here, the reveal only as its fallback.
void launch_default_handler(const std::string& uri, Responder responder) {
    g_autoptr(GdkAppLaunchContext) launch_context =
        gdk_display_get_app_launch_context(gdk_display_get_default());
    // Another program keeps its added words where it always does, not in ours.
    g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch_context), kPersonalWordsVariable);
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), G_APP_LAUNCH_CONTEXT(launch_context), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Takes the boxed state back, so that it is freed at the end of the callback on either
            // branch.
            const auto pending = unbox<PendingLaunch>(data);
            g_autoptr(GError) error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error)) {
                pending->responder.respond(Outcome::success(nullptr));
            } else {
                pending->responder.respond(Outcome::failure(error->message));
            }
        },
        box(PendingLaunch{std::move(responder)}));
}

// Passed from one callback of a reveal to the next: first the session bus, then the file manager's
// reply. Whichever step ends the chain takes the responder out of it.
struct PendingReveal {
    Responder responder;
    std::string item_uri;
    std::string folder_uri;  // the fallback when no file manager answers
};

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
    auto pending = unbox<PendingReveal>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A reply of whatever content counts as shown. An error, such as no program owning the bus
    // name, leaves it null, and the folder is opened instead.
    if (reply != nullptr) {
        pending->responder.respond(Outcome::success(nullptr));
    } else {
        launch_default_handler(pending->folder_uri, std::move(pending->responder));
    }
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto pending = unbox<PendingReveal>(data);
    // The error is not asked for: a missing bus is no failure of the call, only a reason to open
    // the folder directly.
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
    if (bus == nullptr) {
        launch_default_handler(pending->folder_uri, std::move(pending->responder));
        return;
    }
    const char* items[] = {pending->item_uri.c_str(), nullptr};
    // `release()` hands the state to `on_show_items`, which unboxes it again; keeping it here as
    // well would free it twice. The -1 asks for the default D-Bus timeout.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, on_show_items, pending.release());
}

}  // namespace

// `opener_address` decides from the call's scope whether the address may be opened, and what it
// returns is launched, not the text the page sent.
void opener_open_url(Call& call, const ServiceContext&) {
    const std::string url = call.take_text_path("url");
    const auto address = opener_address(url, call.scope);
    if (!address) {
        call.responder.respond(Outcome::failure("Not allowed to open url " + url));
        return;
    }
    launch_default_handler(*address, std::move(call.responder));
}

// Shows the item selected in the file manager (org.freedesktop.FileManager1), or
// opens its folder when no file manager answers on the session bus.
void opener_reveal_item_in_dir(Call& call, const ServiceContext&) {
    const std::string path = call.take_text_path("path");
    struct stat status {};
    // A missing item is reported here, before the bus is asked, since the fallback would open its
    // folder without a word about it. `stat` follows symbolic links, so a dangling link is refused
    // too.
    if (::stat(path.c_str(), &status) != 0) {
        call.responder.respond(
            Outcome::failure("Failed to reveal " + lossy_text(path) + ": " + os_error_text(errno)));
        return;
    }
    g_autoptr(GFile) item = g_file_new_for_path(path.c_str());
    g_autoptr(GFile) folder = g_file_get_parent(item);
    g_autofree char* item_uri = g_file_get_uri(item);
    // The root has no parent, so for "/" the fallback opens the item itself.
    g_autofree char* folder_uri = g_file_get_uri(folder != nullptr ? folder : item);

    // The box owns copies of both addresses, as the local strings are freed on return, before the
    // bus answers.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus,
              box(PendingReveal{std::move(call.responder), item_uri, folder_uri}));
}

}  // namespace tessavin::shell::operations
