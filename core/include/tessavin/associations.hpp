#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/outcome.hpp"

namespace tessavin {

// The desktop entry's file name; its presence in mimeapps.list marks the registration.
inline constexpr std::string_view kDesktopFileName = "tessavin-notepad.desktop";

// What associate_files takes from the process.
struct AssociationInputs {
    std::optional<std::string> home;  // HOME; absent when unset
    std::string executable;           // the running executable's path as text

    // HOME from the environment, the executable from /proc/self/exe
    // ("tessavin-notepad" when it cannot be read).
    static AssociationInputs from_process();
};

// The MIME types registered, in order: text/{ext} for each text extension,
// then the types the shared MIME database gives those extensions.
const std::vector<std::string>& associated_mime_types();

// The executable as an Exec= value, quoted and escaped where the desktop entry rules require.
std::string exec_program_value(std::string_view executable);

// The whole desktop entry file.
std::string desktop_entry_text(std::string_view executable);

// The block appended to mimeapps.list when it does not name the entry yet.
std::string default_applications_block();

// Writes the desktop entry and the default applications, then runs
// update-desktop-database. Answers the confirmation message or a Command error.
Outcome associate_files(const AssociationInputs& inputs);

}  // namespace tessavin
