#include "spelling_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessavin::shell {
namespace {

struct LocaleCase {
    std::vector<std::string> locale_names;  // as g_get_language_names() lists them
    std::vector<std::string> languages;
};

class SpellingLanguages : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(SpellingLanguages, PutFrenchFirstThenTheLocaleThenEnglish) {
    EXPECT_EQ(spelling_languages(GetParam().locale_names), GetParam().languages);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SpellingLanguages,
    ::testing::Values(LocaleCase{{"fr_FR.UTF-8", "fr_FR", "fr.UTF-8", "fr", "C"},
                                 {"fr_FR", "en_US"}},
                      LocaleCase{{"C.UTF-8", "C"}, {"fr_FR", "en_US"}},
                      LocaleCase{{}, {"fr_FR", "en_US"}},
                      LocaleCase{{"en_US.UTF-8", "en_US", "en", "C"}, {"fr_FR", "en_US"}},
                      // Several locales (LANGUAGE=fr_CA:de_DE), with codeset and modifier.
                      LocaleCase{{"fr_CA.UTF-8", "fr_CA", "de_DE@euro", "de_DE", "de", "C"},
                                 {"fr_FR", "fr_CA", "de_DE", "en_US"}},
                      // Names that are no dictionary's: no territory, or an empty one.
                      LocaleCase{{"_FR", "fr_", "fr", "POSIX"}, {"fr_FR", "en_US"}}));

}  // namespace
}  // namespace tessavin::shell
