// The gettext language list that GTK's own texts follow, from the page's language tag.
#include "shell/gtk_language.h"

#include <gtest/gtest.h>

namespace pelmora::shell {
namespace {

TEST(GtkLanguage, FollowsThePageLanguageTag) {
  const struct {
    const char* tag;
    const char* languages;
  } cases[] = {
      {"es", "es_AR:es"}, {"en", "en"},          {"en-GB", "en_GB:en"},   {"EN-gb", "en_GB:en"},
      {"es-419", "es"},   {"es-MX", "es_MX:es"}, {"pt-BR-x", "pt_BR:pt"},
  };
  for (const auto& c : cases) EXPECT_EQ(gettext_languages(c.tag), c.languages) << c.tag;
}

}  // namespace
}  // namespace pelmora::shell
