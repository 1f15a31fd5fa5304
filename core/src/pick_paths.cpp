#include <array>
#include <cstdlib>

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
Outcome chosen_path(const DialogOutcome& outcome) {
    switch (outcome.kind) {
        case DialogOutcome::Kind::Nothing:
            return Outcome::success(nullptr);
        case DialogOutcome::Kind::Path:
            return Outcome::success(lossy_text(outcome.value));
        case DialogOutcome::Kind::Url:
            if (const auto path = file_url_to_path(outcome.value)) {
                return Outcome::success(lossy_text(*path));
            }
            return Outcome::failure("Chemin invalide : URL is not a valid path");
    }
    return Outcome::success(nullptr);
}

// Where a save dialog starts when the page knows no folder yet.
std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return account_home_folder();
}

}  // namespace

Outcome pick_open_path(FileDialogs& dialogs) {
    const FileFilter text_files{kTextFilterName, config::TEXT_EXTENSIONS};
    return chosen_path(dialogs.pick_open(text_files));
}

Outcome pick_save_path(FileDialogs& dialogs, const std::optional<std::string>& default_name) {
    return chosen_path(dialogs.pick_save(default_name));
}

Outcome pick_open_paths(FileDialogs& dialogs, const std::optional<std::string>& folder,
                        bool multiple) {
    const std::array<FileFilter, 2> filters = {
        FileFilter{kTextFilterName, config::TEXT_EXTENSIONS},
        FileFilter{kAllFilesName, kEveryExtension},
    };
    const auto chosen = dialogs.pick_open_files({filters, folder, multiple});
    if (chosen.empty()) {
        return Outcome::success(nullptr);
    }
    Json paths = Json::array();
    for (const auto& outcome : chosen) {
        auto path = chosen_path(outcome);
        if (!path.ok()) {
            return path;
        }
        paths.push_back(std::move(path).value());
    }
    return Outcome::success(std::move(paths));
}

Outcome pick_save_path_in(FileDialogs& dialogs, const std::optional<std::string>& folder,
                          const std::optional<std::string>& default_name) {
    return chosen_path(dialogs.pick_save_in(folder ? *folder : home_folder(), default_name));
}

}  // namespace tessavin
