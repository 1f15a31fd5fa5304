#include "selection_text.hpp"

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

namespace tessavin::shell {
namespace {

GtkClipboard* named_selection(Call& call) {
    const std::string selection = call.take_string("selection", "\"clipboard\" or \"primary\"");
    if (selection == "clipboard") return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (selection == "primary") return gtk_clipboard_get(GDK_SELECTION_PRIMARY);
    call.reject_argument("selection",
                         "expected \"clipboard\" or \"primary\", not \"" + selection + "\"");
}

void set_selection_text(Call& call) {
    GtkClipboard* clipboard = named_selection(call);
    const std::string text = call.take_string("text");
    if (text.size() > static_cast<std::size_t>(G_MAXINT)) {
        call.reject_argument("text", "the text is larger than 2 GiB");
    }
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    call.respond(Outcome::success(nullptr));
}

void selection_text(Call& call) {
    GtkClipboard* clipboard = named_selection(call);
    // The owner, another program or this one, answers from the main loop.
    gtk_clipboard_request_text(
        clipboard,
        [](GtkClipboard*, const gchar* text, gpointer data) {
            auto* responder = static_cast<Responder*>(data);
            responder->respond(Outcome::success(text != nullptr ? Json(text) : Json(nullptr)));
            delete responder;
        },
        new Responder(std::move(call.responder)));
}

}  // namespace

void add_selection_text(CallTable& table) {
    table.add("set_selection_text", CallTable::Runs::Now, set_selection_text);
    table.add("selection_text", CallTable::Runs::Now, selection_text);
}

}  // namespace tessavin::shell
