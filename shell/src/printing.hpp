#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gobject_ptr.hpp"
#include "tessavin/call.hpp"

namespace tessavin::shell {

class TextPrinter;

// `print_document {title, text, family?, size?}`: prints the whole text through the print
// dialog. Answers true once the document went to the printer (or the file printer wrote it),
// false when the user cancelled; one print at a time, each starting from the settings the last
// one ended with. Main thread only.
class Printing {
  public:
    Printing();
    ~Printing();
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

    // Over `parent`, the main window.
    void print(Call& call, GtkWindow* parent);

    // The document went: its print goes on in the dialog, unanswered.
    void forget(std::string_view document);
    void forget_all();

  private:
    struct Waiting {
        std::string document;
        Responder responder;
    };

    void finish(GtkPrintOperationResult result, const std::string& error);

    std::unique_ptr<TextPrinter> current_;
    std::optional<Waiting> waiting_;  // the answer of the current print
    GObjectPtr<GtkPrintSettings> last_settings_;
};

}  // namespace tessavin::shell
