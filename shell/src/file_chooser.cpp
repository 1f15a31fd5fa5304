/*
 * Shows a GTK dialog for opening or saving files or choosing a folder, without blocking, and hands
 * the choice to a callback once. show_file_chooser builds the dialog from the request and ties a
 * PendingChooser to it; whichever of the "response" and "destroy" handlers runs first takes the
 * callback out, and the other finds nothing left to call. The remaining functions decide which
 * files a filter lets through: letter-case-blind patterns for plain extensions, or
 * is_text_file_name, which goes from the name to the file's first bytes only when the name settles
 * nothing.
 */
#include "file_chooser.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <utility>

#include "boxed.hpp"

namespace tessavin::shell {
namespace {

struct PendingChooser {
    std::function<void(ChooserResult)> done;

    void finish(ChooserResult result) {
        // The callback is taken out before it runs, so a second finish, even one made from within
        // the callback, does nothing.
        if (auto callback = std::exchange(done, nullptr)) callback(std::move(result));
    }
};

ChooserResult chosen_files(GtkFileChooser* chooser) {
    ChooserResult result;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
        auto* file = G_FILE(item->data);
        // A file without a local path, such as one on some remote mounts, gives null here and is
        // passed on by its URI instead.
        if (g_autofree char* path = g_file_get_path(file)) {
            result.push_back({DialogOutcome::Kind::Path, path});
        } else {
            g_autofree char* uri = g_file_get_uri(file);
            result.push_back({DialogOutcome::Kind::Url, uri});
        }
    }
    // The caller owns both the list and a reference to each file in it, so both are released here.
    g_slist_free_full(files, g_object_unref);
    return result;
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
    boxed<PendingChooser>(data).finish(
        response == GTK_RESPONSE_ACCEPT ? chosen_files(GTK_FILE_CHOOSER(dialog)) : ChooserResult{});
    // This emits "destroy", which calls finish again through on_destroy; the choice has to be read
    // and delivered before that, or the callback would get an empty result.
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
    // OpenFile leaves the switch to end here, so a value outside the enum also gets a return
    // value.
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* default_title(ChooserRequest::Mode mode) {
    return mode == ChooserRequest::Mode::Save ? "Enregistrer" : "Ouvrir";
}

// A text file by its real name: GTK's patterns match the display name, which for a name that is
// not UTF-8 ends in "(invalid encoding)".
gboolean keeps_text_file(const GtkFileFilterInfo* info, gpointer data) {
    const auto& extensions = *static_cast<const std::vector<std::string>*>(data);
    if ((info->contains & GTK_FILE_FILTER_FILENAME) != 0 && info->filename != nullptr) {
        return is_text_file_name(info->filename, extensions);
    }
    // Not a local file: what the chooser knows of it.
    return (info->contains & GTK_FILE_FILTER_MIME_TYPE) != 0 && info->mime_type != nullptr &&
           g_content_type_is_a(info->mime_type, "text/plain");
}

void add_filters(GtkFileChooser* chooser, const std::vector<ChooserFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        if (filter.also_text_types) {
            // The filter gets its own copy of the extensions, freed by the last argument: it is
            // consulted while the dialog is open, when the caller's request may already be gone.
            gtk_file_filter_add_custom(
                file_filter,
                static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME |
                                                GTK_FILE_FILTER_MIME_TYPE),
                keeps_text_file, new std::vector<std::string>(filter.extensions),
                [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
        } else {
            for (const auto& extension : filter.extensions) {
                // Patterns added to one filter are alternatives: a file is shown when it matches
                // at least one.
                gtk_file_filter_add_pattern(file_filter, extension_pattern(extension).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, file_filter);
    }
}

bool has_extension(std::string_view name, const std::vector<std::string>& extensions) {
    for (const auto& extension : extensions) {
        // At least one character must stand before the dot. For "txt", ".txt" has 4 characters and
        // is skipped (4 <= 3 + 1), while "a.txt" has 5, a tail of "txt" and a dot at index 1, so
        // it matches.
        if (name.size() <= extension.size() + 1) continue;
        const auto tail = name.substr(name.size() - extension.size());
        if (name[name.size() - extension.size() - 1] != '.') continue;
        if (std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
    }
    return false;
}

// The first bytes of the file, for a name that tells nothing; empty when it cannot be read.
std::string first_bytes(const std::string& path) {
    constexpr std::size_t kSniffed = 1024;
    std::string bytes(kSniffed, '\0');
    // The path may name something else by now than when the caller checked it; O_NONBLOCK keeps
    // the open from waiting for a pipe's writer, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = g_open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) return {};
    const auto read_bytes = read(fd, bytes.data(), bytes.size());
    close(fd);
    // A short file leaves fewer bytes than the buffer holds, so the unused zeros are cut off
    // before the type guess sees them; a failed read (-1) gives an empty string.
    bytes.resize(read_bytes > 0 ? static_cast<std::size_t>(read_bytes) : 0);
    return bytes;
}

}  // namespace

bool is_text_file_name(const std::string& path, const std::vector<std::string>& extensions) {
    g_autofree char* name = g_path_get_basename(path.c_str());
    if (has_extension(name, extensions)) return true;
    gboolean uncertain = FALSE;
    // Only the name is given here, no data; `uncertain` then tells whether the name was enough to
    // settle the type.
    g_autofree char* type = g_content_type_guess(name, nullptr, 0, &uncertain);
    if (g_content_type_is_a(type, "text/plain")) return true;
    // A name with a definite type that is not text is refused without touching the file, so the
    // disk is read only for names that leave doubt.
    if (!uncertain) return false;
    // Only a regular file is read: a pipe or a device would block or answer forever.
    GStatBuf status;
    if (g_stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // An empty file holds nothing that is not text.
    if (status.st_size == 0) return true;
    const auto bytes = first_bytes(path);
    // The size was not zero above, so nothing read usually means that the file could not be opened
    // or read.
    if (bytes.empty()) return false;
    g_autofree char* sniffed = g_content_type_guess(
        nullptr, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    return g_content_type_is_a(sniffed, "text/plain");
}

std::string extension_pattern(std::string_view extension) {
    // Kept apart because "*.*" would hide names that have no dot.
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (const char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        // Each ASCII letter becomes a pair of both cases and other characters stay as they are:
        // "mp3" gives "*.[mM][pP]3".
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
    // GTK does not allow multiple selection in save mode, so the request's flag counts only when
    // opening.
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
    g_object_set_data_full(G_OBJECT(dialog), "tessavin-pending", pending,
                           destroy_box<PendingChooser>);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    // The pending answer is freed when the dialog is finalized, which comes after "destroy" is
    // emitted, so it is still valid in on_destroy.
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), pending);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace tessavin::shell
