#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "tessavin/call_table.hpp"

namespace tessavin::shell {

// The window shows the editor, and nothing from outside takes it away or writes into HOME:
// - a load of the main frame that no page asked for (a link dropped on the window, which the
//   engine would open in place of the editor) is refused;
// - a response the engine cannot show, or one sent as an attachment (a download), is refused,
//   in every frame;
// - every download the engine starts anyway is cancelled before it writes anything.
// The page's own navigations (the start page moving on to the editor, a reload, a link the
// page follows) and the shell's loads are let through.
void keep_window_for_the_editor(WebKitWebContext* context, WebKitWebView* web_view);

// Adds `wait_for_refused_download`: a long poll, answered {name} (the file's name as the site
// offered it) for each download refused above, oldest first; refusals nobody waited for are kept
// (the last kMaxUnseenRefusals). One waits per document; a newer one replaces it.
void add_refused_downloads(CallTable& table);

inline constexpr std::size_t kMaxUnseenRefusals = 16;

// Drops the pending wait of a document that is gone.
void forget_refused_download_waits(std::string_view document);
// Drops every pending wait: the web process that made them ended.
void forget_all_refused_download_waits();

}  // namespace tessavin::shell
