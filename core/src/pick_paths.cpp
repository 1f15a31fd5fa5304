#include "tessavin/commands.hpp"
#include "tessavin/config.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kTextFilterName = "Fichiers texte";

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

}  // namespace

Outcome pick_open_path(FileDialogs& dialogs) {
    const FileFilter text_files{kTextFilterName, config::TEXT_EXTENSIONS};
    return chosen_path(dialogs.pick_open(text_files));
}

Outcome pick_save_path(FileDialogs& dialogs, const std::optional<std::string>& default_name) {
    return chosen_path(dialogs.pick_save(default_name));
}

}  // namespace tessavin
