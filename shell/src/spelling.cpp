/*
 * Sets up spell checking for a web context from the user's locales and cuts the page's context
 * menu down to editing and spelling entries. The two parts are independent: the first runs once
 * when the main loop is idle, the second each time a menu is about to open.
 */
#include "spelling.hpp"

#include <string>
#include <vector>

#include "spelling_languages.hpp"

namespace tessavin::shell {
namespace {

bool kept_in_menu(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
            return true;
        // Whatever is not listed is dropped, including actions that a newer WebKit may add.
        default:
            return false;
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    // Walk from the end: removing an item shifts only the ones after it. A separator stays
    // only between two kept items.
    bool item_after = false;
    for (auto index = static_cast<int>(webkit_context_menu_get_n_items(menu)) - 1; index >= 0;
         --index) {
        WebKitContextMenuItem* item =
            webkit_context_menu_get_item_at_position(menu, static_cast<unsigned>(index));
        const bool separator = webkit_context_menu_item_is_separator(item);
        // For Copy, separator, Reload, separator, Paste the walk keeps Paste and the separator
        // before it, drops Reload, then drops the first separator because the last thing kept was
        // a separator. Copy, separator, Paste remain.
        if (separator ? !item_after
                      : !kept_in_menu(webkit_context_menu_item_get_stock_action(item))) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        item_after = !separator;
    }
    // The walk cannot see that nothing is kept before a separator: Reload, separator, Copy leaves
    // the separator in front. Two never stand together, so removing one is enough.
    if (webkit_context_menu_get_n_items(menu) > 0 &&
        webkit_context_menu_item_is_separator(webkit_context_menu_first(menu))) {
        webkit_context_menu_remove(menu, webkit_context_menu_first(menu));
    }
    return webkit_context_menu_get_n_items(menu) == 0;  // true: no menu at all
}

}  // namespace

void start_spell_checking(WebKitWebContext* context) {
    // The idle source holds its own reference to the context and drops it when the source is
    // removed, so the context is still there when the callback runs.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) {
            auto* web_context = static_cast<WebKitWebContext*>(data);
            std::vector<std::string> locale_names;
            // GLib owns this null-terminated list, ordered by preference, so the names are copied.
            for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
                locale_names.emplace_back(*name);
            }
            const auto languages = spelling_languages(locale_names);
            std::vector<const char*> list;
            // These pointers lead into `languages`, which must stay unchanged until the call
            // below; WebKit expects a null at the end.
            for (const auto& language : languages) list.push_back(language.c_str());
            list.push_back(nullptr);
            webkit_web_context_set_spell_checking_languages(web_context, list.data());
            webkit_web_context_set_spell_checking_enabled(web_context, TRUE);
            // Removes the source, so the setup runs only once.
            return G_SOURCE_REMOVE;
        },
        g_object_ref(context), g_object_unref);
}

void trim_context_menu(WebKitWebView* web_view) {
    // The handler uses no data of its own, so it can serve several web views.
    g_signal_connect(web_view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace tessavin::shell
