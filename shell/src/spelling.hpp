#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"
#include "tessavin/call.hpp"

namespace tessavin::shell {

// The folder of the words the user added to the dictionaries, one list per language (fr_FR.dic)
// kept by the engine's checker: set before anything checks a word, and for no other program.
inline constexpr char kPersonalWordsVariable[] = "ENCHANT_CONFIG_DIR";
void keep_personal_words_in(const std::string& folder);

// The engine's spell checking: it underlines only in elements the page marks `spellcheck`.
// Main thread only.
class Spelling {
  public:
    // Turns checking on with the locale's languages (dictionaries that are not installed are
    // left out), or the one the page chose meanwhile. The dictionaries load once the main loop
    // is idle, after the first paint.
    void start(WebKitWebContext* context);

    // set_spelling_language {language}: an installed dictionary's name, the only one the
    // words are checked and corrected against, or null for the locale's languages.
    void set_language(Call& call);

  private:
    void apply();

    GObjectPtr<WebKitWebContext> context_;  // null until start
    std::optional<std::string> chosen_;
};

// The names of the installed dictionaries ("fr_FR", "en_US"), sorted.
std::vector<std::string> installed_dictionaries();

// Keeps only what fits a text editor in the web view's context menu: spelling suggestions
// and editing commands, no navigation. No menu opens when nothing is left. On a misspelt
// word, « Ajouter au dictionnaire » and « Ignorer » act on that word.
void trim_context_menu(WebKitWebView* web_view);

}  // namespace tessavin::shell
