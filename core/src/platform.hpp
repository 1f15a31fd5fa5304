#pragma once
// What the core asks of the operating system outside the file layer, carried out by
// platform_posix.cpp or platform_windows.cpp (the build picks one). The type of a file's
// bytes is declared with the charset guess, in file_guess.hpp.

#include <optional>
#include <string>

namespace tessavin {

// Whether `text` matches the shell-style `pattern` as POSIX fnmatch(pattern, text, 0) says:
// "*", "?", "[...]" (with "!" and ranges) and "\" quoting, alike on every system.
bool pattern_matches(const char* pattern, const char* text);

// The user's own folder when HOME does not say: the account's home, or the profile folder.
std::string account_home_folder();

// This program's own path, as a launcher would start it; nothing when it cannot be told.
std::optional<std::string> running_executable();

// Whether the user may write the file at `path`, or make it in its folder when there is none
// yet. A file whose mode lets nobody write it is not writable, even for root, who could: it
// asks to be left as it is.
bool may_write(const std::string& path);

// Has the desktop read the applications folder anew (update-desktop-database, waited for);
// whether it runs at all does not matter: the files are written all the same.
void refresh_desktop_database(const std::string& applications_folder);

}  // namespace tessavin
