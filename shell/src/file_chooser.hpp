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
    bool also_text_types = false;         // and every file is_text_file_name takes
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

// Whether the file at `path` has one of `extensions` (any letter case), or a name the shared
// MIME database types as text (text/plain or a kind of it), or, for a name that tells no type,
// first bytes that look like text. The name's own bytes are looked at, so that a name that is
// not UTF-8 is judged like any other.
bool is_text_file_name(const std::string& path, const std::vector<std::string>& extensions);

// The chooser pattern for an extension: "*.txt" matching any letter case.
std::string extension_pattern(std::string_view extension);

}  // namespace tessavin::shell
