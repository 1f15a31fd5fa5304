#pragma once

#include <string>
#include <vector>

namespace tessavin::shell {

// The spell-checking languages for the locale names given (as g_get_language_names() lists
// them, most preferred first): French first, then each language of the locale with its
// territory, then English; each once, as the dictionaries name them ("fr_FR", "en_US").
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

}  // namespace tessavin::shell
