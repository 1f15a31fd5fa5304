#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tessavin::shell {

// The folder of the words the user added to the dictionaries, one list per language (fr_FR.dic)
// kept by the engine's checker: set before anything checks a word, and for no other program.
inline constexpr char kPersonalWordsVariable[] = "ENCHANT_CONFIG_DIR";
void keep_personal_words_in(const std::string& folder);

// Turns the engine's spell checking on with the locale's languages. It underlines only in
// elements the page marks `spellcheck`; dictionaries that are not installed are left out.
// The dictionaries load once the main loop is idle, after the first paint.
void start_spell_checking(WebKitWebContext* context);

// Keeps only what fits a text editor in the web view's context menu: spelling suggestions
// and editing commands, no navigation. No menu opens when nothing is left. On a misspelt
// word, « Ajouter au dictionnaire » and « Ignorer » act on that word.
void trim_context_menu(WebKitWebView* web_view);

}  // namespace tessavin::shell
