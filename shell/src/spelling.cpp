/*
 * Runs spell checking on two tracks that must agree: the web engine underlines words and offers
 * guesses in its menu, while the shell looks up lists of words through Enchant. `apply` gives the
 * engine its languages and records them; `look_up_in_applied_languages` later loads the same ones
 * for `misspelt_words`. Checking starts some time after the start page, or sooner if a command
 * needs it. The context menu is relabelled in French and trimmed, and words added or ignored there
 * are passed to `Spelling::know`, so that the shell's look-up accepts them too.
 */
#include "spelling.hpp"

#include <enchant.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "past_start_page.hpp"
#include "spelling_languages.hpp"

namespace tessavin::shell {
namespace {

// A list of what stays: an action not named here, including one a newer engine adds, is removed
// from the menu.
bool kept_in_menu(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
            return true;
        default:
            return false;
    }
}

// The engine puts in either guesses or a "no guesses" item when the click is on a misspelt word,
// so either one marks that case.
bool offers_guesses(WebKitContextMenu* menu) {
    for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        const auto action =
            webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(node->data));
        if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS ||
            action == WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND) {
            return true;
        }
    }
    return false;
}

// The engine names its items after the locale, in English under most test locales; the
// access letters are each item's own. The submenus (input methods, Unicode) keep theirs.
const char* french_label(WebKitContextMenuAction action) {
    // Null means the item keeps the engine's label. Guesses are among these, since their label is
    // the suggested word itself.
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            return "I_gnorer";
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            return "_Ajouter au dictionnaire";
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return "Co_uper";
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return "_Copier";
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return "C_oller";
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            return "Coller sans mise en _forme";
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            return "_Supprimer";
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return "_Tout sélectionner";
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
            return "Insérer un _émoji";
        default:
            return nullptr;
    }
}

bool spelling_action(WebKitContextMenuAction action) {
    return action == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING ||
           action == WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING;
}

// Neither pointer is owned, so the view and the `Spelling` must outlive the menu item. Each
// connected handler has its own copy, deleted with its closure.
struct TakenWord {
    WebKitWebView* web_view;
    Spelling* spelling;
};

// The engine adds or ignores the selected word on its own; the shell's look-up learns it from
// the same selection, read after the engine's action in the order the web process handles them.
void on_word_taken(GSimpleAction*, GVariant*, gpointer data) {
    const auto* taken = static_cast<TakenWord*>(data);
    // The result comes later, when the menu and this `TakenWord` may be gone, so the callback is
    // given the `Spelling` pointer and not `data`.
    webkit_web_view_evaluate_javascript(
        taken->web_view, "getSelection().toString()", -1, "tessavin-spelling", nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer spelling) {
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            // If the script fails, the word is simply not learnt by the shell.
            if (value == nullptr || !jsc_value_is_string(value)) return;
            g_autofree char* word = jsc_value_to_string(value);
            static_cast<Spelling*>(spelling)->know(word);
        },
        taken->spelling);
}

// The engine adds or ignores the selected text, and offers both only while a range is
// selected, where the editor leaves a caret at the click or the keys: on a misspelt word, the
// word itself is selected and both are offered.
void label_in_french(WebKitWebView* web_view, WebKitContextMenu* menu, Spelling& spelling) {
    const bool misspelt = offers_guesses(menu);
    bool word_selected = false;
    for (unsigned index = 0; index < webkit_context_menu_get_n_items(menu); ++index) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, index);
        const auto action = webkit_context_menu_item_get_stock_action(item);
        const char* label = french_label(action);
        if (label == nullptr) continue;
        bool enabled = g_action_get_enabled(webkit_context_menu_item_get_gaction(item));
        if (misspelt && spelling_action(action)) {
            // Selects at most once for both items. With ignore and learn both disabled, the first
            // one selects the word and the second finds it done; an item already enabled means a
            // range is selected, which is left alone.
            if (!enabled && !word_selected) {
                webkit_web_view_execute_editing_command(web_view, "SelectWord");
            }
            word_selected = true;
            enabled = true;
        }
        // The label is fixed when an item is made, so a new item with the same stock action takes
        // the old one's place, and the enabled state has to be carried over by hand.
        WebKitContextMenuItem* french =
            webkit_context_menu_item_new_from_stock_action_with_label(action, label);
        GAction* french_action = webkit_context_menu_item_get_gaction(french);
        if (G_IS_SIMPLE_ACTION(french_action)) {
            g_simple_action_set_enabled(G_SIMPLE_ACTION(french_action), enabled);
            if (spelling_action(action)) {
                // Connected after the engine's own handler, so that the selection is asked for
                // once the engine has acted.
                g_signal_connect_data(
                    french_action, "activate", G_CALLBACK(on_word_taken),
                    new TakenWord{web_view, &spelling},
                    [](gpointer data, GClosure*) { delete static_cast<TakenWord*>(data); },
                    G_CONNECT_AFTER);
            }
        }
        // Removing and inserting at the same index keeps the count and the later positions, which
        // the loop relies on.
        webkit_context_menu_remove(menu, item);
        webkit_context_menu_insert(menu, french, static_cast<int>(index));
    }
}

gboolean on_context_menu(WebKitWebView* web_view, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult*, gpointer spelling) {
    // Relabelling comes first; the new items keep their stock actions, so the filter below still
    // recognises them.
    label_in_french(web_view, menu, *static_cast<Spelling*>(spelling));
    // Walk from the end: removing an item shifts only the ones after it. A separator stays
    // only between two kept items.
    bool item_after = false;
    for (auto index = static_cast<int>(webkit_context_menu_get_n_items(menu)) - 1; index >= 0;
         --index) {
        WebKitContextMenuItem* item =
            webkit_context_menu_get_item_at_position(menu, static_cast<unsigned>(index));
        const bool separator = webkit_context_menu_item_is_separator(item);
        // `item_after` says whether the nearest item kept below is a real one. In copy, separator,
        // reload, separator, the last separator has nothing after it, reload is not kept, the
        // first separator then has nothing either, and only copy remains.
        if (separator ? !item_after
                      : !kept_in_menu(webkit_context_menu_item_get_stock_action(item))) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        item_after = !separator;
    }
    // The walk keeps a separator with an item after it without knowing what lies before, so one
    // may be left at the top. Adjacent ones have been reduced to one, so a single removal is
    // enough.
    if (webkit_context_menu_get_n_items(menu) > 0 &&
        webkit_context_menu_item_is_separator(webkit_context_menu_first(menu))) {
        webkit_context_menu_remove(menu, webkit_context_menu_first(menu));
    }
    return webkit_context_menu_get_n_items(menu) == 0;  // true: no menu at all
}

}  // namespace

void keep_personal_words_in(const std::string& folder) {
    // A failure is only logged, and the variable is set all the same.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        g_warning("le dossier des mots ajoutés %s n'a pas pu être créé : %s", folder.c_str(),
                  g_strerror(errno));
    }
    // Replaces a value inherited from the environment. Programs started from here inherit it in
    // turn unless it is unset, as the opener does. Changing the environment while other threads
    // read it is a race, so this belongs before they start.
    g_setenv(kPersonalWordsVariable, folder.c_str(), TRUE);
}

// Asks a new broker each time, so the list reflects what is installed now. `unique` drops only
// neighbours, hence the sort: fr, en, fr becomes en, fr.
std::vector<std::string> installed_dictionaries() {
    EnchantBroker* broker = enchant_broker_init();
    std::vector<std::string> names;
    enchant_broker_list_dicts(
        broker,
        [](const char* tag, const char*, const char*, const char*, void* data) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
        },
        &names);
    enchant_broker_free(broker);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void Spelling::start(WebKitWebContext* context, WebKitWebView* web_view) {
    context_ = ref_object(context);
    // Turning on waits for the page to load and then for the main loop to be idle, which keeps the
    // loading of dictionaries out of the start. Both callbacks hold a bare `this`, so the object
    // must still exist when they run.
    once_past_start_page(web_view, WEBKIT_LOAD_FINISHED, [this] {
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer spelling) {
                static_cast<Spelling*>(spelling)->turn_on();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    });
}

// Reached from the idle callback, `set_language` and `misspelt_words`, whichever comes first;
// later calls do nothing. Before `start` there is no context, and `on_` stays false so that a
// later call can still succeed.
void Spelling::turn_on() {
    if (on_ || context_ == nullptr) return;
    on_ = true;
    apply();
    webkit_web_context_set_spell_checking_enabled(context_.get(), TRUE);
}

// Null returns to the languages of the locale. A name that is not installed is refused with the
// list of those that are, and the earlier choice stays in force.
void Spelling::set_language(Call& call) {
    auto language = call.take_optional_string("language", "a dictionary name or null");
    if (language) {
        const auto installed = installed_dictionaries();
        if (std::find(installed.begin(), installed.end(), *language) == installed.end()) {
            std::string names;
            for (const auto& name : installed) names += (names.empty() ? "" : ", ") + name;
            call.respond(Outcome::failure("Orthographe : aucun dictionnaire " + *language +
                                          " n’est installé (" + (names.empty() ? "aucun" : names) +
                                          ")"));
            return;
        }
    }
    chosen_ = std::move(language);
    // `turn_on` applies the languages itself, so only a checker already on needs the direct call.
    if (on_) {
        apply();
    } else {
        turn_on();
    }
    call.respond(Outcome::success(nullptr));
}

// Dictionaries belong to their broker and must be freed before it. A null broker means no look-up
// was ever made, so there are none.
Spelling::~Spelling() {
    if (broker_ == nullptr) return;
    for (EnchantDict* dictionary : dictionaries_) enchant_broker_free_dict(broker_, dictionary);
    enchant_broker_free(broker_);
}

// A chosen language stands alone; otherwise the locale's names, in their order of preference, are
// turned into dictionary names by `spelling_languages`.
std::vector<std::string> Spelling::languages() const {
    if (chosen_) return {*chosen_};
    std::vector<std::string> locale_names;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        locale_names.emplace_back(*name);
    }
    return spelling_languages(locale_names);
}

void Spelling::apply() {
    if (context_ == nullptr) return;
    auto wanted = languages();
    // The same dictionaries again would only be read again, a twentieth of a second each time.
    if (wanted == applied_) return;
    // Holds pointers into `wanted`, which may therefore be moved into `applied_` only after the
    // engine has been given the list. The engine finds the end by the null.
    std::vector<const char*> list;
    for (const auto& language : wanted) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context_.get(), list.data());
    applied_ = std::move(wanted);
}

void Spelling::look_up_in_applied_languages() {
    // Loads only when the applied languages have changed since the last look-up, so that choosing
    // a language costs nothing here until words are asked for.
    if (!applied_ || loaded_ == applied_) return;
    if (broker_ == nullptr) broker_ = enchant_broker_init();
    for (EnchantDict* dictionary : dictionaries_) enchant_broker_free_dict(broker_, dictionary);
    dictionaries_.clear();
    for (const auto& language : *applied_) {
        // A language without a dictionary is passed over, and is not tried again until the applied
        // languages change.
        if (EnchantDict* dictionary = enchant_broker_request_dict(broker_, language.c_str())) {
            dictionaries_.push_back(dictionary);
        }
    }
    loaded_ = applied_;
}

void Spelling::misspelt_words(Call& call) {
    constexpr std::size_t kMostWords = 20000;
    constexpr std::size_t kLongestWord = 256;
    const auto words = call.take_strings("words", "a list of words");
    if (words.size() > kMostWords) {
        call.reject_argument("words", "at most " + std::to_string(kMostWords) + " words");
    }
    // The order matters: `turn_on` fills `applied_`, from which the next call loads its
    // dictionaries. Before `start` both do nothing, and the answer is an empty list.
    turn_on();
    look_up_in_applied_languages();
    Json misspelt = Json::array();
    // Without a dictionary nothing is underlined.
    if (!dictionaries_.empty()) {
        for (const auto& word : words) {
            // The length counts bytes, not letters: 256 are still checked, 257 are passed over as
            // if spelt right.
            if (word.empty() || word.size() > kLongestWord || known_.count(word) > 0) continue;
            // One dictionary that accepts the word is enough: with fr and en applied, "house" is
            // not reported. Enchant gives 0 for a known word, a positive number for an unknown one
            // and a negative one on error, so an error never marks a word as misspelt. With no
            // dictionaries `all_of` would be true for every word, hence the test above.
            const bool unknown =
                std::all_of(dictionaries_.begin(), dictionaries_.end(), [&](EnchantDict* dict) {
                    return enchant_dict_check(dict, word.data(),
                                              static_cast<ssize_t>(word.size())) > 0;
                });
            if (unknown) misspelt.push_back(word);
        }
    }
    call.respond(Outcome::success(std::move(misspelt)));
}

// Held in memory by this object and kept across changes of language; it affects `misspelt_words`
// only, as the engine keeps its own account.
void Spelling::know(const std::string& word) {
    if (!word.empty()) known_.insert(word);
}

// The handler keeps a bare pointer, so `spelling` must outlive the view's signals.
void trim_context_menu(WebKitWebView* web_view, Spelling& spelling) {
    g_signal_connect(web_view, "context-menu", G_CALLBACK(on_context_menu), &spelling);
}

}  // namespace tessavin::shell
