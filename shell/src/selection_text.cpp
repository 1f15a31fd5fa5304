#include "selection_text.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstddef>
#include <optional>
#include <string>

namespace tessavin::shell {
namespace {

// The editor's exact text for the primary selection the engine owns. Taking the selection
// from the engine would have it collapse the selection in the page, so its requests for text
// are answered here, before GTK hands them to the engine.
struct PrimaryText {
    std::optional<std::string> text;
    bool filtering = false;
};

PrimaryText& primary_text() {
    static auto* const state = new PrimaryText;
    return *state;
}

// The most bytes one XChangeProperty request carries, less room for its own fields.
long largest_property(Display* display) {
    const long units = XExtendedMaxRequestSize(display) != 0 ? XExtendedMaxRequestSize(display)
                                                             : XMaxRequestSize(display);
    return units * 4 - 1024;
}

bool answer_with_text(XSelectionRequestEvent& request, const std::string& text) {
    Display* display = request.display;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom plain_utf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    if (request.target != utf8 && request.target != plain_utf8) return false;
    // Past one request's size, GTK sends the text in pieces (the engine's own text then).
    if (static_cast<long>(text.size()) > largest_property(display)) return false;
    const Atom property = request.property != None ? request.property : request.target;
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = display;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &notify);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return true;
}

GdkFilterReturn answer_primary_requests(GdkXEvent* native, GdkEvent*, gpointer) {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != SelectionRequest || event->xselectionrequest.selection != XA_PRIMARY) {
        return GDK_FILTER_CONTINUE;
    }
    const auto& text = primary_text().text;
    if (!text || !answer_with_text(event->xselectionrequest, *text)) return GDK_FILTER_CONTINUE;
    return GDK_FILTER_REMOVE;
}

void set_primary_text(std::optional<std::string> text) {
    auto& state = primary_text();
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) {
        if (text)
            gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), text->data(),
                                   static_cast<gint>(text->size()));
        return;
    }
    if (!state.filtering) {
        gdk_window_add_filter(nullptr, answer_primary_requests, nullptr);
        state.filtering = true;
    }
    // When this program does not own the selection (another program took it since), it takes
    // it with the text: no engine selection to collapse then.
    if (text && gdk_selection_owner_get_for_display(display, GDK_SELECTION_PRIMARY) == nullptr) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), text->data(),
                               static_cast<gint>(text->size()));
    }
    state.text = std::move(text);
}

enum class Selection { Clipboard, Primary };

Selection named_selection(Call& call) {
    const std::string selection = call.take_string("selection", "\"clipboard\" or \"primary\"");
    if (selection == "clipboard") return Selection::Clipboard;
    if (selection == "primary") return Selection::Primary;
    call.reject_argument("selection",
                         "expected \"clipboard\" or \"primary\", not \"" + selection + "\"");
}

GtkClipboard* clipboard_of(Selection selection) {
    return gtk_clipboard_get(selection == Selection::Clipboard ? GDK_SELECTION_CLIPBOARD
                                                               : GDK_SELECTION_PRIMARY);
}

void set_selection_text(Call& call) {
    const Selection selection = named_selection(call);
    std::optional<std::string> text;
    if (selection == Selection::Primary) {
        text = call.take_optional_string("text");
    } else {
        text = call.take_string("text");
    }
    if (text && text->size() > static_cast<std::size_t>(G_MAXINT)) {
        call.reject_argument("text", "the text is larger than 2 GiB");
    }
    if (selection == Selection::Primary) {
        set_primary_text(std::move(text));
    } else {
        gtk_clipboard_set_text(clipboard_of(selection), text->data(),
                               static_cast<gint>(text->size()));
    }
    call.respond(Outcome::success(nullptr));
}

void selection_text(Call& call) {
    const Selection selection = named_selection(call);
    // GTK asks the engine directly when it owns the selection, past the filter.
    const auto& held = primary_text().text;
    GdkDisplay* display = gdk_display_get_default();
    if (selection == Selection::Primary && held && GDK_IS_X11_DISPLAY(display) &&
        gdk_selection_owner_get_for_display(display, GDK_SELECTION_PRIMARY) != nullptr) {
        call.respond(Outcome::success(*held));
        return;
    }
    // The owner, another program or this one, answers from the main loop.
    gtk_clipboard_request_text(
        clipboard_of(selection),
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
