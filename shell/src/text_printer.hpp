#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"

namespace tessavin::shell {

// What to print: a plain text document, laid out in the given font.
struct PrintedText {
    std::string title;                  // the document's name, in every page's header
    std::string text;                   // lines separated by '\n'
    std::string font = "Monospace 10";  // a Pango font description
    int tab_width = 4;                  // in spaces
};

// Prints a whole text document through a GTK print operation: every line, wrapped to the
// page, the title at the top of each page and "Page N sur M" at its foot. The editor draws
// only the lines on screen, and the engine prints what it draws; so the text is laid out
// here, from the document itself.
//
// One object, one operation: `run` starts it and `done` is called once it ends (result and,
// for GTK_PRINT_OPERATION_RESULT_ERROR, the reason). The object must outlive the operation;
// `done` is the last thing it calls.
class TextPrinter {
  public:
    using Done = std::function<void(GtkPrintOperationResult, const std::string& error)>;

    explicit TextPrinter(PrintedText document);
    ~TextPrinter();
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // Starts printing: with the print dialog (GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, not
    // waiting for it) or straight to `settings` (GTK_PRINT_OPERATION_ACTION_EXPORT writes
    // the PDF named by gtk_print_operation_set_export_filename, waiting until it is written).
    void run(GtkPrintOperationAction action, GtkWindow* parent, GtkPrintSettings* settings,
             const std::string& export_file, Done done);

    // The settings the last operation ended with (null before it is done), to start the
    // next one where the user left this one.
    GtkPrintSettings* settings() const;

  private:
    // Where a page starts: a line of the text and the first of its wrapped rows to print.
    struct PageStart {
        std::size_t line;
        int row;
    };

    static void on_begin_print(GtkPrintOperation*, GtkPrintContext* context, gpointer self);
    static gboolean on_paginate(GtkPrintOperation* operation, GtkPrintContext* context,
                                gpointer self);
    static void on_draw_page(GtkPrintOperation*, GtkPrintContext* context, int page, gpointer self);
    static void on_done(GtkPrintOperation* operation, GtkPrintOperationResult result,
                        gpointer self);

    GObjectPtr<PangoLayout> body_layout(GtkPrintContext* context) const;
    void set_line(PangoLayout* layout, std::size_t line) const;
    double header_height(GtkPrintContext* context) const;
    void draw_frame(GtkPrintContext* context, int page) const;

    PrintedText document_;
    std::vector<std::size_t> line_starts_;  // byte offset of each line in the text
    std::vector<PageStart> pages_;
    // Pagination state, between two `paginate` signals.
    std::size_t next_line_ = 0;
    double filled_ = 0;  // height used on the last page so far
    GObjectPtr<GtkPrintOperation> operation_;
    GObjectPtr<GtkPrintSettings> final_settings_;
    Done done_;
};

}  // namespace tessavin::shell
