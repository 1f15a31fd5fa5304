#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace tessavin::shell {

// Runs `then` once, at the first `event` of a load in `web_view` of a page other than the start
// page (which moves on to the editor page at once): the editor page, or the engine's page for
// its failure. Main thread only.
void once_past_start_page(WebKitWebView* web_view, WebKitLoadEvent event,
                          std::function<void()> then);

}  // namespace tessavin::shell
