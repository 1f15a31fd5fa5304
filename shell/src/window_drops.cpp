#include "window_drops.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gobject_ptr.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/text.hpp"

namespace tessavin::shell {
namespace {

// All on the main thread: what the drag over the window offers, and whether it was dropped.
struct Drops {
    GObjectPtr<GdkDragContext> offering;  // held, so that no later drag is taken for it
    std::vector<std::string> addresses;   // as address_key gives them
    std::vector<std::string> paths;
    bool dropped = false;
};

Drops& drops() {
    static auto* const all = new Drops;
    return *all;
}

// An address as the engine writes it out again when it loads it: scheme and host in lower
// case, no default port, "/" for an empty path.
std::string address_key(const char* uri) {
    g_autoptr(GUri) parsed = g_uri_parse(
        uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr);
    if (parsed == nullptr) return uri;
    const char* host = g_uri_get_host(parsed);
    g_autofree char* lower_host = host != nullptr ? g_ascii_strdown(host, -1) : nullptr;
    g_autofree char* key = g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(parsed), nullptr,
                                      lower_host, g_uri_get_port(parsed), g_uri_get_path(parsed),
                                      g_uri_get_query(parsed), g_uri_get_fragment(parsed));
    return key;
}

// The local paths of a list of addresses, as the page names them; none when one of them is not
// a local file (a web link among files makes the drop a link, not files).
std::vector<std::string> local_paths(char** uris) {
    std::vector<std::string> paths;
    for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        auto path = file_url_to_path(*uri);
        if (!path) return {};
        paths.push_back(path_for_page(*path));
    }
    return paths;
}

// Runs before the engine's own handler, which keeps the same data for the page.
void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                      guint, guint, gpointer) {
    auto& all = drops();
    if (all.offering.get() != context) all = Drops{ref_object(context), {}, {}, false};
    g_autofree char* target = gdk_atom_name(gtk_selection_data_get_target(data));
    if (g_strcmp0(target, "text/uri-list") != 0) return;
    g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
    all.addresses.clear();
    for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        all.addresses.push_back(address_key(*uri));
    }
    all.paths = local_paths(uris);
}

// The engine hands the drop to the page after this: the page finds its paths ready.
gboolean on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer) {
    auto& all = drops();
    if (all.offering.get() == context) {
        all.dropped = true;
    } else {
        all = Drops{};
    }
    return FALSE;
}

// A drop's addresses stop counting once another page has taken the window: the drop's own
// load, if any, was asked for before that.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED && drops().dropped) drops() = Drops{};
}

}  // namespace

Json take_dropped_paths() {
    auto& all = drops();
    Json paths = Json::array();
    if (all.dropped) {
        for (auto& path : std::exchange(all.paths, {})) paths.push_back(std::move(path));
    }
    return paths;
}

void watch_drops(WebKitWebView* web_view) {
    g_signal_connect(web_view, "drag-data-received", G_CALLBACK(on_data_received), nullptr);
    g_signal_connect(web_view, "drag-drop", G_CALLBACK(on_drop), nullptr);
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

bool is_dropped_address(const char* uri) {
    const auto& all = drops();
    return all.dropped && uri != nullptr &&
           std::ranges::find(all.addresses, address_key(uri)) != all.addresses.end();
}

}  // namespace tessavin::shell
