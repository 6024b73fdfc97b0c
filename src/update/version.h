#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace pelmora::update {

// "v1.2.3-beta+7" → {1, 2, 3}: blanks trimmed, one leading "v" dropped, anything from the
// first "-" or "+" ignored; none when a piece is not plain digits.
std::optional<std::vector<unsigned long>> parse_version(std::string_view text);

// A version that cannot be read is never newer; missing pieces count as 0.
bool is_newer_version(std::string_view candidate, std::string_view running);

}  // namespace pelmora::update
