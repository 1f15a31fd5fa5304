#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessavin/dialogs.hpp"

namespace tessavin::shell {

struct ChooserFilter {
    std::string name;
    std::vector<std::string> extensions;  // bare, no dot; "*" for every file
};

struct ChooserRequest {
    enum class Mode { OpenFile, OpenFolder, Save };
    Mode mode = Mode::OpenFile;
    std::string title;  // empty: the dialog's own default
    std::vector<ChooserFilter> filters;
    bool multiple = false;
    std::optional<std::string> initial_name;
    std::optional<std::string> initial_folder;
};

// What the user chose, in order; empty when the dialog was cancelled or closed.
using ChooserResult = std::vector<DialogOutcome>;

// Shows a file chooser and returns at once; `done` runs exactly once, on the main
// loop, when the user closes the dialog or the dialog is destroyed. Main thread only.
void show_file_chooser(GtkWindow* parent, const ChooserRequest& request,
                       std::function<void(ChooserResult)> done);

// The chooser pattern for an extension: "*.txt" matching any letter case.
std::string extension_pattern(std::string_view extension);

}  // namespace tessavin::shell
