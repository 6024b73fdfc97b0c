#include "shell/gtk_language.h"

#include <cctype>

namespace pelmora::shell {

std::string gettext_languages(std::string_view tag) {
  std::string language, region;
  const auto dash = tag.find('-');
  for (char c : tag.substr(0, dash)) language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (dash != std::string_view::npos) {
    std::string_view rest = tag.substr(dash + 1);
    rest = rest.substr(0, rest.find('-'));
    for (char c : rest) region += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (language == "es" && region.empty()) region = "AR";
  // Only a two-letter region names a gettext catalogue ("es-419" has none of its own).
  if (region.size() != 2 || !std::isalpha(static_cast<unsigned char>(region[0]))) return language;
  return language + "_" + region + ":" + language;
}

}  // namespace pelmora::shell
