/*
 * Shows a GTK file dialog without blocking and hands the choice to a callback later. The request
 * is turned into dialog settings, and the callback is boxed and attached to the dialog, where the
 * response and destroy handlers both find it. Whichever runs first delivers the result and the
 * other finds nothing left to call. An empty result means that nothing was chosen.
 */
#include "file_chooser.hpp"

#include <cctype>
#include <memory>
#include <utility>

#include "boxed.hpp"

namespace tessavin::shell {
namespace {

struct PendingChooser {
    std::function<void(ChooserResult)> done;

    // Empties `done` before calling it, so the callback runs at most once. After a normal answer,
    // destroying the dialog leads here again with an empty result, which is dropped.
    void finish(ChooserResult result) {
        if (auto callback = std::exchange(done, nullptr)) callback(std::move(result));
    }
};

ChooserResult chosen_files(GtkFileChooser* chooser) {
    ChooserResult result;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
        auto* file = G_FILE(item->data);
        // A file with no local path, such as one on some remote mounts, has a null path here and
        // is reported by its URI instead.
        if (g_autofree char* path = g_file_get_path(file)) {
            result.push_back({DialogOutcome::Kind::Path, path});
        } else {
            g_autofree char* uri = g_file_get_uri(file);
            result.push_back({DialogOutcome::Kind::Url, uri});
        }
    }
    // The caller owns both the list and a reference to each file in it.
    g_slist_free_full(files, g_object_unref);
    return result;
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
    // The files must be read and delivered before the dialog is destroyed: the destroy handler
    // would otherwise answer first, with an empty result.
    boxed<PendingChooser>(data).finish(
        response == GTK_RESPONSE_ACCEPT ? chosen_files(GTK_FILE_CHOOSER(dialog)) : ChooserResult{});
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed with its parent window never sends a response.
void on_destroy(GtkWidget*, gpointer data) {
    boxed<PendingChooser>(data).finish({});
}

GtkFileChooserAction action_of(ChooserRequest::Mode mode) {
    switch (mode) {
        case ChooserRequest::Mode::OpenFolder:
            return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        case ChooserRequest::Mode::Save:
            return GTK_FILE_CHOOSER_ACTION_SAVE;
        case ChooserRequest::Mode::OpenFile:
            break;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* default_title(ChooserRequest::Mode mode) {
    return mode == ChooserRequest::Mode::Save ? "Enregistrer" : "Ouvrir";
}

void add_filters(GtkFileChooser* chooser, const std::vector<ChooserFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(file_filter, extension_pattern(extension).c_str());
        }
        // The chooser takes over the new filter's floating reference, so nothing is released here.
        gtk_file_chooser_add_filter(chooser, file_filter);
    }
}

}  // namespace

// GTK's glob patterns are case-sensitive, so each letter becomes a pair of both cases: "Mp3" gives
// "*.[mM][pP]3". A lone "*" stays as it is, since "*.*" would leave out names without a dot.
std::string extension_pattern(std::string_view extension) {
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (const char c : extension) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte) != 0) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void show_file_chooser(GtkWindow* parent, const ChooserRequest& request,
                       std::function<void(ChooserResult)> done) {
    const bool saving = request.mode == ChooserRequest::Mode::Save;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.empty() ? default_title(request.mode) : request.title.c_str(), parent,
        action_of(request.mode), "_Annuler", GTK_RESPONSE_CANCEL,
        saving ? "_Enregistrer" : "_Ouvrir", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_role(GTK_WINDOW(dialog), saving ? "save-dialog" : "open-dialog");
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // GTK does not allow multiple selection in save mode, so the request's flag is ignored there.
    gtk_file_chooser_set_select_multiple(chooser, request.multiple && !saving);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
    add_filters(chooser, request.filters);
    if (request.initial_folder) {
        gtk_file_chooser_set_current_folder(chooser, request.initial_folder->c_str());
    }
    if (saving && request.initial_name) {
        gtk_file_chooser_set_current_name(chooser, request.initial_name->c_str());
    }

    // The dialog owns the pending answer: it lives as long as the dialog can respond.
    gpointer pending = box(PendingChooser{std::move(done)});
    // Frees the box when the dialog is finalised, which comes after its "destroy" signal, so both
    // handlers below can still use the pointer.
    g_object_set_data_full(G_OBJECT(dialog), "tessavin-pending", pending,
                           destroy_box<PendingChooser>);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), pending);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace tessavin::shell
