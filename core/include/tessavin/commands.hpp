#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessavin/outcome.hpp"

namespace tessavin {

class AppState;
class FileDialogs;

// The own commands, once their page arguments are decoded. Each returns the
// value for the page or its French Command error; none throws.

// The launch file, once: {"path", "content"}, or null.
Outcome open_from_arg(AppState& state);

// "Lecture impossible de {} : {}"
Outcome read_text_file(const std::string& path);

// "Écriture impossible : {}"
Outcome write_text_file(const std::string& path, std::string_view content);

// Blocking: call from a task thread. null when cancelled; "Chemin invalide : {}".
Outcome pick_open_path(FileDialogs& dialogs);
Outcome pick_save_path(FileDialogs& dialogs, const std::optional<std::string>& default_name);

}  // namespace tessavin
