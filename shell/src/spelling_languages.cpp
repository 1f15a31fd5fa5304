/*
 * Builds the duplicate-free list of spell-checking languages: it starts with a fixed entry, takes
 * in each locale name once reduced to language and territory, and adds a closing entry if no
 * locale has brought it in.
 */
#include "spelling_languages.hpp"

#include <algorithm>
#include <string_view>

namespace tessavin::shell {
namespace {

constexpr char kFirstLanguage[] = "fr_FR";
constexpr char kLastLanguage[] = "en_US";

// "fr_CA.UTF-8@euro" → "fr_CA"; names without a territory ("fr", "C") give nothing, since
// the dictionaries are per territory.
std::string dictionary_name(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos || underscore == 0 ||
        underscore + 1 == locale.size()) {
        return {};
    }
    return std::string(locale);
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
    std::vector<std::string> languages{kFirstLanguage};
    for (const auto& locale : locale_names) {
        auto name = dictionary_name(locale);
        if (!name.empty() &&
            std::find(languages.begin(), languages.end(), name) == languages.end()) {
            languages.push_back(std::move(name));
        }
    }
    // An en_US locale keeps the place the loop gave it: {"en_US.UTF-8", "de_DE", "de"} gives
    // fr_FR, en_US, de_DE, and nothing is appended.
    if (std::find(languages.begin(), languages.end(), kLastLanguage) == languages.end()) {
        languages.emplace_back(kLastLanguage);
    }
    return languages;
}

}  // namespace tessavin::shell
