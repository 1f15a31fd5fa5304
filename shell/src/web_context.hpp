#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gobject_ptr.hpp"

namespace tessavin::shell {

struct WebContextOptions {
    std::string extension_directory;
    bool automation = false;
};

// The folder of the pages' persistent storage, shared by every window of the user.
std::string page_storage_folder();

// Makes the folders the program and the engine write in (the pages' storage, the caches),
// before anything else touches them. Throws StartError when the home folder is missing or
// not a folder (the engine's sandbox then crashes), or a folder cannot be made or written.
void make_storage_folders();

// The web context of the main window: persistent storage under the user's XDG data
// and cache folders, the web process sandbox, the bridge extension, the application
// origin and, in test builds, the one trusted certificate. Throws StartError.
GObjectPtr<WebKitWebContext> create_web_context(const WebContextOptions& options);

}  // namespace tessavin::shell
