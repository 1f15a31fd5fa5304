// associate_files: the desktop entry, mimeapps.list and update-desktop-database.
#include "tessavin/associations.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform.hpp"
#include "tessavin/files.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

// One separator between the parts, none after an empty first part.
std::string joined(std::string_view first, std::string_view second) {
    // With "/home/a" or "/home/a/" as first part, ".config" gives "/home/a/.config"; with an empty
    // first part it stays ".config".
    std::string path(first);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += second;
    return path;
}

// Folders that already exist are no error, so a repeated call succeeds. The error_code overload
// reports a refusal by the system as a value instead of an exception.
Result<void> make_folders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return Failure{"mkdir: " + os_error_text(error.value()), error.value()};
    }
    return {};
}

}  // namespace

AssociationInputs AssociationInputs::from_process() {
    AssociationInputs inputs;
    // Without HOME the field stays unset, which associate_files answers with a failure before it
    // writes anything.
    if (const char* home = std::getenv("HOME")) {
        inputs.home = home;
    }
    const auto executable = running_executable();
    // When the running program's path is unknown, the bare command name stands in for it.
    inputs.executable = executable ? lossy_text(*executable) : std::string("tessavin-notepad");
    return inputs;
}

// Works in order: the desktop entry, the list of defaults, then the database. A failure stops
// there and leaves the earlier steps' files in place; running it again rewrites the entry.
Outcome associate_files(const AssociationInputs& inputs) {
    const std::string entry = desktop_entry_text(inputs.executable);
    if (!inputs.home || !is_utf8(*inputs.home)) {
        return Outcome::failure("HOME introuvable");
    }
    const std::string& home = *inputs.home;

    const std::string applications_folder = joined(home, ".local/share/applications");
    TRY(make_folders(applications_folder));
    const std::string entry_path = joined(applications_folder, kDesktopFileName);
    if (auto written = write_file_in_place(entry_path, entry); !written.ok()) {
        return Outcome::failure("écriture .desktop : " + written.failure().reason);
    }

    const std::string config_folder = joined(home, ".config");
    const std::string defaults_path = joined(config_folder, "mimeapps.list");
    std::string defaults;
    // A missing list leaves `defaults` empty, so the file written below holds just the block.
    if (auto read = read_utf8_file(defaults_path); read.ok()) {
        defaults = std::move(read).value();
    } else if (const auto& failure = read.failure();
               failure.os_error != ENOENT && failure.os_error != ENOTDIR) {
        // Anything but a missing file keeps the list untouched: its content would be lost.
        return Outcome::failure("lecture mimeapps : " + failure.reason);
    }
    // The block is added only if the desktop file's name appears nowhere in the list, so a second
    // run does not add it twice. This is a plain text search: a mention in any section counts.
    if (defaults.find(kDesktopFileName) == std::string::npos) {
        defaults += default_applications_block();
    }
    TRY(make_folders(config_folder));
    if (auto written = write_file_in_place(defaults_path, defaults); !written.ok()) {
        return Outcome::failure("écriture mimeapps : " + written.failure().reason);
    }

    // Comes after the entry is written, so that the refresh finds it in the folder.
    refresh_desktop_database(applications_folder);
    return Outcome::success("Associations créées : " + lossy_text(entry_path) +
                            " (réinstallez ou relancez le gestionnaire de fichiers)");
}

}  // namespace tessavin
