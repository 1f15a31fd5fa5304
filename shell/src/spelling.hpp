#pragma once

#include <webkit2/webkit2.h>

namespace tessavin::shell {

// Turns the engine's spell checking on with the locale's languages. It underlines only in
// elements the page marks `spellcheck`; dictionaries that are not installed are left out.
// The dictionaries load once the main loop is idle, after the first paint.
void start_spell_checking(WebKitWebContext* context);

// Keeps only what fits a text editor in the web view's context menu: spelling suggestions
// and editing commands, no navigation. No menu opens when nothing is left.
void trim_context_menu(WebKitWebView* web_view);

}  // namespace tessavin::shell
