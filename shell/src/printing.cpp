/*
 * Prints one text at a time: a call's arguments become a document, a printer runs the dialog from
 * a copy of the last applied settings, and its callback keeps the new settings and answers the
 * call. The printer and the pending answer are held apart, so a document that goes away drops its
 * answer while the print runs on. `current_` marks a print as running until the callback moves it
 * out.
 */
#include "printing.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "boxed.hpp"
#include "text_printer.hpp"

namespace tessavin::shell {
namespace {

constexpr double kDefaultSize = 10;  // points
constexpr double kSmallestSize = 4;
constexpr double kLargestSize = 72;

std::string print_failure(std::string_view reason) {
    return "Impression impossible : " + std::string(reason);
}

// The folder the file printer writes to when the user has not chosen one: the documents
// folder, else the home folder.
std::string default_output_folder() {
    // The documents folder can be unset, or set to a folder that does not exist, so both are
    // checked.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const char* folder = documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)
                             ? documents
                             : g_get_home_dir();
    g_autofree char* uri = g_filename_to_uri(folder, nullptr, nullptr);
    return uri != nullptr ? uri : "";
}

// The settings a print starts from: the last print's, with the file printer's output named
// after this document (in the folder last written to).
GtkPrintSettings* starting_settings(GtkPrintSettings* last, const std::string& title) {
    // A copy, so that the output set below leaves the kept settings as they were.
    GtkPrintSettings* settings =
        last != nullptr ? gtk_print_settings_copy(last) : gtk_print_settings_new();
    std::string folder;
    if (const char* written = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
        g_autoptr(GFile) file = g_file_new_for_uri(written);
        g_autoptr(GFile) parent = g_file_get_parent(file);
        if (parent != nullptr) {
            g_autofree char* uri = g_file_get_uri(parent);
            folder = uri;
        }
        // Removed even though it is set again below: if the new name cannot be turned into a file,
        // the previous document's file must not stay the target.
        gtk_print_settings_unset(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    }
    if (folder.empty()) {
        folder = default_output_folder();
    }
    const auto dot = title.rfind('.');
    // Only the last extension goes: "notes.tar.gz" gives "notes.tar.pdf". A leading dot starts a
    // name, not an extension, so ".profile" gives ".profile.pdf".
    const std::string stem = dot == 0 || dot == std::string::npos ? title : title.substr(0, dot);
    g_autoptr(GFile) directory = g_file_new_for_uri(folder.c_str());
    g_autoptr(GFile) output =
        g_file_get_child_for_display_name(directory, (stem + ".pdf").c_str(), nullptr);
    if (output != nullptr) {
        g_autofree char* uri = g_file_get_uri(output);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    }
    return settings;
}

}  // namespace

Printing::Printing() = default;
Printing::~Printing() = default;

void Printing::print(Call& call, GtkWindow* parent) {
    PrintedText document;
    document.title = call.take_string("title");
    document.text = call.take_string("text");
    // The size is read only along with a family; without one the document's font stays as it was
    // built.
    if (auto family = call.take_optional_string("family"); family && !family->empty()) {
        const auto& size = call.args["size"];
        double points = kDefaultSize;
        if (size.is_number()) {
            // A size of 2 becomes 4 and one of 100 becomes 72; an absent or null size leaves 10.
            points = std::clamp(size.get<double>(), kSmallestSize, kLargestSize);
        } else if (!size.is_null()) {
            call.reject_type("size", size, "a font size in points");
        }
        PangoFontDescription* font = pango_font_description_from_string(family->c_str());
        // Pango counts in fractions of a point, PANGO_SCALE (1024) to each: 10.5 points become
        // 10752.
        pango_font_description_set_size(font, static_cast<int>(std::lround(points * PANGO_SCALE)));
        g_autofree char* described = pango_font_description_to_string(font);
        pango_font_description_free(font);
        document.font = described;
    }
    if (current_ != nullptr) {
        call.respond(Outcome::failure(print_failure("une impression est déjà en cours")));
        return;
    }
    g_autoptr(GtkPrintSettings) settings = starting_settings(last_settings_.get(), document.title);
    current_ = std::make_unique<TextPrinter>(std::move(document));
    // Stored before the run, so that `finish` finds the responder even if the result comes before
    // `run` returns.
    waiting_.emplace(Waiting{call.document, std::move(call.responder)});
    current_->run(GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, settings, {},
                  [this](GtkPrintOperationResult result, const std::string& error) {
                      finish(result, error);
                  });
}

void Printing::finish(GtkPrintOperationResult result, const std::string& error) {
    // Read before the printer is moved away. A cancelled or failed print leaves the earlier
    // settings in place.
    if (GtkPrintSettings* ended = current_->settings();
        ended != nullptr && result == GTK_PRINT_OPERATION_RESULT_APPLY) {
        last_settings_ = ref_object(ended);
    }
    // The printer is inside its own signal: let it go once the main loop is idle.
    destroy_when_idle(std::move(current_));
    // Empty when the document went meanwhile; then nobody is answered.
    if (auto waiting = std::exchange(waiting_, std::nullopt)) {
        waiting->responder.respond(
            result == GTK_PRINT_OPERATION_RESULT_ERROR
                ? Outcome::failure(print_failure(error))
                : Outcome::success(result == GTK_PRINT_OPERATION_RESULT_APPLY));
    }
}

void Printing::forget(std::string_view document) {
    // `current_` stays, so another print is still refused until this one finishes.
    if (waiting_ && waiting_->document == document) waiting_.reset();
}

void Printing::forget_all() {
    waiting_.reset();
}

}  // namespace tessavin::shell
