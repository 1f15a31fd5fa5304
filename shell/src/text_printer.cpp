/*
 * Prints a text document through a GTK print operation whose signals drive the work: pagination
 * measures the lines in steps and records where each page starts, then each page is drawn on
 * request. A page start is only a line and one of its wrapped rows, so drawing lays the lines out
 * again. It must get the same rows as pagination did, which is why both go through body_layout and
 * set_line. The callbacks share the printer's state through the pointer given at connection.
 */
#include "text_printer.hpp"

#include <algorithm>
#include <string_view>

namespace tessavin::shell {
namespace {

constexpr char kFrameFont[] = "Sans 9";
constexpr double kFrameGap = 8;              // between the header or footer and the text
// The return to GTK between steps keeps a long document from holding the main loop: 4500 lines
// take three steps, of 2000, 2000 and 500.
constexpr std::size_t kLinesPerStep = 2000;  // laid out per `paginate` signal

// In the print context's units, from the logical extents that on_draw_page also advances by, so
// that a page holds the rows counted for it.
double row_height(PangoLayoutLine* row) {
    PangoRectangle logical;
    pango_layout_line_get_extents(row, nullptr, &logical);
    return static_cast<double>(logical.height) / PANGO_SCALE;
}

// A new layout for `context` in `font` (a Pango font description).
GObjectPtr<PangoLayout> layout_in(GtkPrintContext* context, const char* font) {
    GObjectPtr<PangoLayout> layout(gtk_print_context_create_pango_layout(context));
    g_autoptr(PangoFontDescription) description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout.get(), description);
    return layout;
}

}  // namespace

// "a\nb" gives the starts 0 and 2. Empty text still has one line, and a final '\n' is followed by
// an empty last line. The view is taken from the member, as the parameter has been moved from.
TextPrinter::TextPrinter(PrintedText document) : document_(std::move(document)) {
    const std::string_view text = document_.text;
    line_starts_.push_back(0);
    for (auto at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        line_starts_.push_back(at + 1);
    }
}

// GTK may hold its own reference to the operation, whose handlers would then be called with a dead
// printer.
TextPrinter::~TextPrinter() {
    if (operation_ != nullptr) g_signal_handlers_disconnect_by_data(operation_.get(), this);
}

void TextPrinter::run(GtkPrintOperationAction action, GtkWindow* parent, GtkPrintSettings* settings,
                      const std::string& export_file, Done done) {
    done_ = std::move(done);
    operation_.reset(gtk_print_operation_new());
    GtkPrintOperation* operation = operation_.get();
    gtk_print_operation_set_job_name(operation, document_.title.c_str());
    gtk_print_operation_set_embed_page_setup(operation, TRUE);
    gtk_print_operation_set_show_progress(operation, TRUE);
    if (settings != nullptr) {
        gtk_print_operation_set_print_settings(operation, settings);
    }
    if (!export_file.empty()) {
        gtk_print_operation_set_export_filename(operation, export_file.c_str());
    }
    // With the dialog, `run` returns at once and `done` follows; an export waits.
    gtk_print_operation_set_allow_async(operation,
                                        action == GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG);
    // Connected before the run, because an export emits its signals inside that call. `done` may
    // delete the printer there, so nothing touches the object afterwards.
    g_signal_connect(operation, "begin-print", G_CALLBACK(on_begin_print), this);
    g_signal_connect(operation, "paginate", G_CALLBACK(on_paginate), this);
    g_signal_connect(operation, "draw-page", G_CALLBACK(on_draw_page), this);
    g_signal_connect(operation, "done", G_CALLBACK(on_done), this);
    gtk_print_operation_run(operation, action, parent, nullptr);
}

// Borrowed: the printer keeps the reference, and a caller needing the settings for longer must
// take its own.
GtkPrintSettings* TextPrinter::settings() const {
    return final_settings_.get();
}

GObjectPtr<PangoLayout> TextPrinter::body_layout(GtkPrintContext* context) const {
    auto owned = layout_in(context, document_.font.c_str());
    PangoLayout* layout = owned.get();
    pango_layout_set_width(layout,
                           static_cast<int>(gtk_print_context_get_width(context) * PANGO_SCALE));
    // Breaks inside a word too when it is wider than the page, so that no text runs past the edge.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    // Tab stops every `tab_width` spaces: Pango repeats the last stop's interval.
    const std::string spaces(static_cast<std::size_t>(std::max(document_.tab_width, 1)), ' ');
    // These spaces are only measured, and set_line replaces them. If four take 24 units, the tab
    // stops fall at 24, 48, 72.
    pango_layout_set_text(layout, spaces.c_str(), static_cast<int>(spaces.size()));
    int tab = 0;
    pango_layout_get_size(layout, &tab, nullptr);
    g_autoptr(PangoTabArray) tabs =
        pango_tab_array_new_with_positions(1, FALSE, PANGO_TAB_LEFT, tab);
    pango_layout_set_tabs(layout, tabs);
    return owned;
}

void TextPrinter::set_line(PangoLayout* layout, std::size_t line) const {
    const std::size_t start = line_starts_[line];
    std::size_t end =
        line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : document_.text.size();
    // An empty line has no character of its own to look at: end - 1 would be the previous line's,
    // or before the text.
    if (end > start && document_.text[end - 1] == '\r') {
        --end;
    }
    pango_layout_set_text(layout, document_.text.data() + start, static_cast<int>(end - start));
}

// The word is there only to be measured. The footer uses the same font, so on_paginate takes this
// height off twice.
double TextPrinter::header_height(GtkPrintContext* context) const {
    const auto layout = layout_in(context, kFrameFont);
    pango_layout_set_text(layout.get(), "Page", -1);
    int height = 0;
    pango_layout_get_size(layout.get(), nullptr, &height);
    return static_cast<double>(height) / PANGO_SCALE + kFrameGap;
}

void TextPrinter::on_begin_print(GtkPrintOperation*, GtkPrintContext*, gpointer self) {
    auto& printer = *static_cast<TextPrinter*>(self);
    // The first page exists before any line is measured, so even an empty document has one to
    // draw.
    printer.pages_.assign(1, PageStart{0, 0});
    printer.next_line_ = 0;
    printer.filled_ = 0;
}

gboolean TextPrinter::on_paginate(GtkPrintOperation* operation, GtkPrintContext* context,
                                  gpointer self) {
    auto& printer = *static_cast<TextPrinter*>(self);
    const double body = gtk_print_context_get_height(context) - 2 * printer.header_height(context);
    const auto layout = printer.body_layout(context);
    const std::size_t end =
        std::min(printer.line_starts_.size(), printer.next_line_ + kLinesPerStep);
    for (std::size_t line = printer.next_line_; line < end; ++line) {
        printer.set_line(layout.get(), line);
        int row = 0;
        for (GSList* rows = pango_layout_get_lines_readonly(layout.get()); rows != nullptr;
             rows = rows->next, ++row) {
            const double height = row_height(static_cast<PangoLayoutLine*>(rows->data));
            // With a body of 100 and rows of 30, the fourth row would reach 120 and so starts a
            // page. A row taller than the body stays on a page still empty, which would otherwise
            // be left blank.
            if (printer.filled_ > 0 && printer.filled_ + height > body) {
                printer.pages_.push_back(PageStart{line, row});
                printer.filled_ = 0;
            }
            printer.filled_ += height;
        }
    }
    // `filled_` is kept as well, so the end of a step does not end a page.
    printer.next_line_ = end;
    const bool finished = end == printer.line_starts_.size();
    if (finished) {
        // GTK needs the page count by the time pagination reports that it has finished.
        gtk_print_operation_set_n_pages(operation, static_cast<int>(printer.pages_.size()));
    }
    return finished;
}

void TextPrinter::draw_frame(GtkPrintContext* context, int page) const {
    cairo_t* cairo = gtk_print_context_get_cairo_context(context);
    const double width = gtk_print_context_get_width(context);
    const double height = gtk_print_context_get_height(context);
    const auto owned = layout_in(context, kFrameFont);
    PangoLayout* layout = owned.get();
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    // A title too wide is shortened in the middle: header_height leaves no room for a second row.
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);

    pango_layout_set_text(layout, document_.title.c_str(), -1);
    cairo_move_to(cairo, 0, 0);
    pango_cairo_show_layout(cairo, layout);

    const std::string number =
        "Page " + std::to_string(page + 1) + " sur " + std::to_string(pages_.size());
    pango_layout_set_text(layout, number.c_str(), -1);
    // Set after the title has been drawn, so only the page number is centred.
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    int number_height = 0;
    pango_layout_get_size(layout, nullptr, &number_height);
    cairo_move_to(cairo, 0, height - static_cast<double>(number_height) / PANGO_SCALE);
    pango_cairo_show_layout(cairo, layout);
}

void TextPrinter::on_draw_page(GtkPrintOperation*, GtkPrintContext* context, int page,
                               gpointer self) {
    const auto& printer = *static_cast<TextPrinter*>(self);
    printer.draw_frame(context, page);
    cairo_t* cairo = gtk_print_context_get_cairo_context(context);
    const PageStart start = printer.pages_[static_cast<std::size_t>(page)];
    const PageStart stop = static_cast<std::size_t>(page) + 1 < printer.pages_.size()
                               ? printer.pages_[static_cast<std::size_t>(page) + 1]
                               : PageStart{printer.line_starts_.size(), 0};
    const auto owned = printer.body_layout(context);
    PangoLayout* layout = owned.get();
    double top = printer.header_height(context);
    for (std::size_t line = start.line; line < printer.line_starts_.size(); ++line) {
        printer.set_line(layout, line);
        int row = 0;
        for (GSList* rows = pango_layout_get_lines_readonly(layout); rows != nullptr;
             rows = rows->next, ++row) {
            if (line == stop.line && row == stop.row) {
                return;
            }
            if (line == start.line && row < start.row) {
                continue;
            }
            auto* shown = static_cast<PangoLayoutLine*>(rows->data);
            PangoRectangle logical;
            pango_layout_line_get_extents(shown, nullptr, &logical);
            // Pango draws a row from its baseline, and logical.y is the row's top relative to it:
            // with -12, the baseline goes 12 below `top`.
            cairo_move_to(cairo, 0, top - static_cast<double>(logical.y) / PANGO_SCALE);
            pango_cairo_show_layout_line(cairo, shown);
            top += static_cast<double>(logical.height) / PANGO_SCALE;
        }
    }
}

void TextPrinter::on_done(GtkPrintOperation* operation, GtkPrintOperationResult result,
                          gpointer self) {
    auto& printer = *static_cast<TextPrinter*>(self);
    std::string reason;
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        g_autoptr(GError) error = nullptr;
        gtk_print_operation_get_error(operation, &error);
        reason = error != nullptr ? error->message : "erreur inconnue";
    }
    // Kept whatever the result. The operation owns these settings, so the printer takes its own
    // reference.
    if (GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation)) {
        printer.final_settings_ = ref_object(settings);
    }
    // Moved out first, so that the function being called is not destroyed with the printer.
    auto done = std::move(printer.done_);
    done(result, reason);  // may delete the printer: nothing after this
}

}  // namespace tessavin::shell
