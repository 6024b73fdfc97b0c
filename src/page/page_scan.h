#pragma once
// Finds script that an HTML page would run inline. The page is served under a policy
// that admits only its own script files, so the build refuses such pages outright.
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

struct InlineScript {
  std::size_t line;  // from 1
  std::string what;  // "<script> without src", "event handler attribute onclick", ...
};

// The first inline script of the page: a <script> element without src (or with a
// body), an on* event handler attribute, or a "javascript:" address in an attribute.
std::optional<InlineScript> find_inline_script(std::string_view html);

}  // namespace pelmora
