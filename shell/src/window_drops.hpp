#pragma once

#include <webkit2/webkit2.h>

#include "tessavin/outcome.hpp"

namespace tessavin::shell {

// Files dropped on the window from another program. The engine hands the page the dropped
// files without their paths (a page never learns where a file lives), and their file:
// addresses not at all, so the shell keeps the paths of each drop for the page to ask
// (`dropped_paths`): the local paths of the drop the window received last ([] when it held
// anything but local files, or was asked for already), in the order they were offered.
Json take_dropped_paths();

// Keeps the paths of every drop on `web_view`, from the text/uri-list it offers (file managers
// offer one, also beside their x-special/gnome-copied-files list).
void watch_drops(WebKitWebView* web_view);

// Whether a load of `uri` is the engine opening an address of the last drop on the window,
// which the page did not take (a link dropped while no editor was there to take it). Until
// the next page commits.
bool is_dropped_address(const char* uri);

}  // namespace tessavin::shell
