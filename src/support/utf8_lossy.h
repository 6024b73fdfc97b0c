#pragma once
// Bytes from the outside as UTF-8 text: each invalid sequence (its maximal
// valid prefix) becomes one U+FFFD, never a failure.
#include <string>
#include <string_view>

namespace pelmora {

std::string utf8_lossy(std::string_view bytes);

}  // namespace pelmora
