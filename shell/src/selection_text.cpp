#include "selection_text.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "main_thread.hpp"
#include "tessavin/app_state.hpp"
#include "tessavin/call_table.hpp"
#include "tessavin/commands.hpp"

namespace tessavin::shell {
namespace {

enum class Selection { Clipboard, Primary };

// The texts this program offers. While the engine owns the primary selection (taking it from
// the engine would have it collapse the selection in the page), its requests for UTF-8 text
// are answered with the page's text here, before GTK hands them to the engine.
struct HeldTexts {
    std::optional<std::string> clipboard;
    std::optional<std::string> primary;
    bool filtering = false;
};

HeldTexts& held() {
    static auto* const state = new HeldTexts;
    return *state;
}

std::optional<std::string>& held_text(Selection selection) {
    return selection == Selection::Clipboard ? held().clipboard : held().primary;
}

GtkClipboard* clipboard_of(Selection selection) {
    return gtk_clipboard_get(selection == Selection::Clipboard ? GDK_SELECTION_CLIPBOARD
                                                               : GDK_SELECTION_PRIMARY);
}

// Takes the selection with the text held for it, whatever it becomes. UTF8_STRING carries the
// bytes as they are; no text/plain target, whose text GTK turns to CR LF and back to LF,
// every lone CR with it, and which the engine asks for first.
void offer(Selection selection) {
    static std::array<GtkTargetEntry, 4> targets = {{
        {const_cast<gchar*>("UTF8_STRING"), 0, 0},
        {const_cast<gchar*>("COMPOUND_TEXT"), 0, 0},
        {const_cast<gchar*>("TEXT"), 0, 0},
        {const_cast<gchar*>("STRING"), 0, 0},
    }};
    gtk_clipboard_set_with_data(
        clipboard_of(selection), targets.data(), targets.size(),
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer which) {
            const auto& text = held_text(static_cast<Selection>(GPOINTER_TO_INT(which)));
            if (!text) return;
            GdkAtom target = gtk_selection_data_get_target(data);
            if (target == gdk_atom_intern_static_string("UTF8_STRING")) {
                gtk_selection_data_set(data, target, 8,
                                       reinterpret_cast<const guchar*>(text->data()),
                                       static_cast<gint>(text->size()));
            } else {
                gtk_selection_data_set_text(data, text->data(), static_cast<gint>(text->size()));
            }
        },
        [](GtkClipboard*, gpointer) {}, GINT_TO_POINTER(static_cast<int>(selection)));
}

// The most bytes one XChangeProperty request carries, less room for its own fields.
long largest_property(Display* display) {
    const long units = XExtendedMaxRequestSize(display) != 0 ? XExtendedMaxRequestSize(display)
                                                             : XMaxRequestSize(display);
    return units * 4 - 1024;
}

bool answer_with_text(XSelectionRequestEvent& request, const std::string& text) {
    Display* display = request.display;
    if (request.target != XInternAtom(display, "UTF8_STRING", False)) return false;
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
    const auto& text = held().primary;
    if (!text || !answer_with_text(event->xselectionrequest, *text)) return GDK_FILTER_CONTINUE;
    return GDK_FILTER_REMOVE;
}

bool owns_primary(GdkDisplay* display) {
    return gdk_selection_owner_get_for_display(display, GDK_SELECTION_PRIMARY) != nullptr;
}

void set_primary_text(std::optional<std::string> text) {
    auto& state = held();
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11 && !state.filtering) {
        gdk_window_add_filter(nullptr, answer_primary_requests, nullptr);
        state.filtering = true;
    }
    const bool take = text && (!x11 || !owns_primary(display));
    state.primary = std::move(text);
    // Another program holds it (or none does): no engine selection to collapse.
    if (take) offer(Selection::Primary);
}

Selection named_selection(Call& call) {
    const std::string selection = call.take_string("selection", "\"clipboard\" or \"primary\"");
    if (selection == "clipboard") return Selection::Clipboard;
    if (selection == "primary") return Selection::Primary;
    call.reject_argument("selection",
                         "expected \"clipboard\" or \"primary\", not \"" + selection + "\"");
}

}  // namespace

void set_selection_text(Call& call) {
    const Selection selection = named_selection(call);
    std::optional<std::string> text = selection == Selection::Primary
                                          ? call.take_optional_string("text")
                                          : std::optional(call.take_string("text"));
    if (text && text->size() > static_cast<std::size_t>(G_MAXINT)) {
        call.reject_argument("text", "the text is larger than 2 GiB");
    }
    if (selection == Selection::Primary) {
        set_primary_text(std::move(text));
    } else {
        held().clipboard = std::move(text);
        offer(Selection::Clipboard);
    }
    call.respond(Outcome::success(nullptr));
}

void selection_text(Call& call) {
    const Selection selection = named_selection(call);
    // GTK asks the engine directly when it owns the selection, past the filter.
    GdkDisplay* display = gdk_display_get_default();
    if (selection == Selection::Primary && held().primary && GDK_IS_X11_DISPLAY(display) &&
        owns_primary(display)) {
        call.respond(Outcome::success(*held().primary));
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

void copy_huge_file_lines(Call& call, AppState& state, TaskRunner& io) {
    // What a page number holds exactly.
    constexpr std::uint64_t kMostLine = std::uint64_t{1} << 53;
    // Columns of what a line shows of itself.
    constexpr std::uint64_t kMostColumn = HugeFile::kMaxLineBytes;
    auto view = call.take_string("view", "a view id");
    const auto first = call.take_count("first", kMostLine);
    const auto last = call.take_count("last", kMostLine);
    if (last < first) call.reject_argument("last", "the last line comes before the first");
    const auto given = [&call](std::string_view key) {
        const auto member = call.args.find(key);
        return member != call.args.end() && !member->is_null();
    };
    const std::size_t column = given("column") ? call.take_count("column", kMostColumn) : 0;
    std::optional<std::size_t> end_column;
    if (given("endColumn")) end_column = call.take_count("endColumn", kMostColumn);
    run_call_on(io, std::move(call),
                [&state, view = std::move(view), first, last, column, end_column](Call& io_call) {
                    auto copied = copy_huge_file_lines(state, io_call.document, view, first, last,
                                                       column, end_column);
                    if (!copied.ok()) return io_call.respond(std::move(copied).failure());
                    auto held_copy = std::make_shared<HugeFile::Copied>(std::move(copied).value());
                    auto responder = std::make_shared<Responder>(std::move(io_call.responder));
                    // The clipboard is taken on the main loop, the answer given once it is.
                    run_on_main_thread([held_copy, responder] {
                        Json answer{{"lines", held_copy->lines},
                                    {"bytes", held_copy->text.size()},
                                    {"whole", held_copy->whole}};
                        held().clipboard = std::move(held_copy->text);
                        offer(Selection::Clipboard);
                        responder->respond(Outcome::success(std::move(answer)));
                    });
                });
}

}  // namespace tessavin::shell
