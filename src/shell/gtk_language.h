#pragma once
// GTK's own texts (file chooser, text menus) in the page's language.
#include <string>
#include <string_view>

namespace pelmora::shell {

// The gettext language list for a page language tag: "es" → "es_AR:es" (the page speaks
// Argentine Spanish), "en-GB" → "en_GB:en", "en" → "en" (GTK's own English, its source texts).
std::string gettext_languages(std::string_view tag);

}  // namespace pelmora::shell
