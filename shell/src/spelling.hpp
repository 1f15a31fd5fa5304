#pragma once

#include <enchant.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <set>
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
    // left out), or the one the page chose meanwhile, once the main loop is idle after the
    // editor page has loaded: loading the dictionaries holds the main thread for about 0.1 s,
    // which during start-up held the web process back. A spelling call of the page's that comes
    // first turns it on at once.
    void start(WebKitWebContext* context, WebKitWebView* web_view);
    // Turns checking on now, if it is not on yet (and start was called).
    void turn_on();

    // set_spelling_language {language}: an installed dictionary's name, the only one the
    // words are checked and corrected against, or null for the locale's languages.
    void set_language(Call& call);

    // misspelt_words {words}: those of the words the engine underlines, for the page to
    // expose them to assistive technology: unknown to every dictionary in use, to the words
    // added, and to the words ignored during this run.
    void misspelt_words(Call& call);

    // A word « Ajouter au dictionnaire » or « Ignorer » took: known until the program ends
    // (the engine keeps the added ones for good).
    void know(const std::string& word);

    Spelling() = default;
    ~Spelling();
    Spelling(const Spelling&) = delete;
    Spelling& operator=(const Spelling&) = delete;

  private:
    void apply();
    // The shell's own look-up follows the engine's languages when it is next used: reading its
    // dictionaries at once would hold the page's first calls as long again.
    void look_up_in_applied_languages();
    std::vector<std::string> languages() const;

    GObjectPtr<WebKitWebContext> context_;  // null until start
    bool on_ = false;
    std::optional<std::string> chosen_;
    std::optional<std::vector<std::string>> applied_;  // the engine's languages, once set
    std::optional<std::vector<std::string>> loaded_;   // those the look-up has read
    // The shell's own look-up in the same dictionaries and lists as the engine's checker.
    EnchantBroker* broker_ = nullptr;
    std::vector<EnchantDict*> dictionaries_;
    std::set<std::string, std::less<>> known_;
};

// The names of the installed dictionaries ("fr_FR", "en_US"), sorted.
std::vector<std::string> installed_dictionaries();

// Keeps only what fits a text editor in the web view's context menu: spelling suggestions
// and editing commands, no navigation. No menu opens when nothing is left. On a misspelt
// word, « Ajouter au dictionnaire » and « Ignorer » act on that word, which `spelling` then
// knows too.
void trim_context_menu(WebKitWebView* web_view, Spelling& spelling);

}  // namespace tessavin::shell
