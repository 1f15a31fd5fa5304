/*
 * Turns what the file dialogs give back into the page's answer: null when nothing was chosen, a
 * path, or a failure for a URL that names no path. The two single-file functions return their
 * Outcome directly and use the lossy form of a path; the two others pass the dialog a callback
 * that answers a Responder, and use the exact form. Both ways meet in chosen_path, which leaves
 * the reading of a Path or Url outcome to page_path.
 */
#include <array>
#include <cstdlib>
#include <memory>

#include "platform.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/config.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kTextFilterName = "Fichiers texte";
constexpr std::string_view kAllFilesName = "Tous les fichiers";
constexpr std::array<std::string_view, 1> kEveryExtension = {"*"};

// A chosen file as the page receives it: null when nothing was chosen.
Outcome chosen_path(const DialogOutcome& outcome, PathForm form) {
    // Tested before page_path, which gives nullopt for Nothing too: a cancelled dialog would
    // otherwise be told as an invalid path.
    if (outcome.kind == DialogOutcome::Kind::Nothing) return Outcome::success(nullptr);
    if (auto path = page_path(outcome, form)) return Outcome::success(*std::move(path));
    return Outcome::failure("Chemin invalide : URL is not a valid path");
}

// The chosen files as the page receives them: null when nothing was chosen.
Outcome chosen_paths(const std::vector<DialogOutcome>& chosen) {
    if (chosen.empty()) {
        return Outcome::success(nullptr);
    }
    Json paths = Json::array();
    for (const auto& outcome : chosen) {
        auto path = chosen_path(outcome, PathForm::Exact);
        // One bad entry fails the whole answer: with three files and an unusable URL as the
        // second, the page gets the failure and not the first path.
        if (!path.ok()) {
            return path;
        }
        paths.push_back(std::move(path).value());
    }
    return Outcome::success(std::move(paths));
}

// Where a save dialog starts when the page knows no folder yet.
std::string home_folder() {
    // An empty HOME counts as unset, so the dialog is not handed an empty folder name.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return account_home_folder();
}

}  // namespace

// nullopt stands both for no choice and for a URL without a file path; a caller that must tell
// them apart looks at the kind first.
std::optional<std::string> page_path(const DialogOutcome& outcome, PathForm form) {
    switch (outcome.kind) {
        case DialogOutcome::Kind::Nothing:
            break;
        case DialogOutcome::Kind::Path:
            return form == PathForm::Lossy ? lossy_text(outcome.value)
                                           : path_for_page(outcome.value);
        case DialogOutcome::Kind::Url:
            if (const auto path = file_url_to_path(outcome.value)) {
                return form == PathForm::Lossy ? lossy_text(*path) : path_for_page(*path);
            }
            break;
    }
    return std::nullopt;
}

Outcome pick_open_path(FileDialogs& dialogs) {
    const FileFilter text_files{kTextFilterName, config::TEXT_EXTENSIONS};
    return chosen_path(dialogs.pick_open(text_files), PathForm::Lossy);
}

Outcome pick_save_path(FileDialogs& dialogs, const std::optional<std::string>& default_name) {
    return chosen_path(dialogs.pick_save(default_name), PathForm::Lossy);
}

void pick_open_paths(FileDialogs& dialogs, const std::optional<std::string>& folder, bool multiple,
                     Responder responder) {
    const std::array<FileFilter, 2> filters = {
        FileFilter{kTextFilterName, config::TEXT_EXTENSIONS, true},
        FileFilter{kAllFilesName, kEveryExtension},
    };
    // The Responder is held through a shared_ptr so that the lambda can be copied even when a
    // Responder cannot; all copies answer through the same one.
    dialogs.pick_open_files(
        {filters, folder, multiple},
        [answer = std::make_shared<Responder>(std::move(responder))](
            std::vector<DialogOutcome> chosen) { answer->respond(chosen_paths(chosen)); });
}

void pick_save_path_in(FileDialogs& dialogs, const std::optional<std::string>& folder,
                       const std::optional<std::string>& default_name, Responder responder) {
    // Only a missing folder falls back to the home folder; an empty one is passed on as it is. The
    // callback checks for an empty list before front(), which needs at least one element.
    dialogs.pick_save_in(
        folder ? *folder : home_folder(), default_name,
        [answer =
             std::make_shared<Responder>(std::move(responder))](std::vector<DialogOutcome> chosen) {
            answer->respond(chosen.empty() ? Outcome::success(nullptr)
                                           : chosen_path(chosen.front(), PathForm::Exact));
        });
}

}  // namespace tessavin
