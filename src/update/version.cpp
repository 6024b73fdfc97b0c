/*
 * Reads dotted versions into numbers and compares them piece by piece, so 1.10 is newer than 1.9.
 * Suffixes are cut off before comparing: 1.2.0-beta and 1.2.0 count as equal, and neither is
 * offered over the other.
 */
#include "update/version.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "support/text.h"

namespace pelmora::update {

std::optional<std::vector<unsigned long>> parse_version(std::string_view text) {
  const std::string trimmed = trim_ascii(text);
  std::string_view core = trimmed;
  if (!core.empty() && (core.front() == 'v' || core.front() == 'V')) core.remove_prefix(1);
  core = core.substr(0, core.find_first_of("-+"));
  if (core.empty()) return std::nullopt;
  std::vector<unsigned long> pieces;
  while (true) {
    const std::size_t dot = core.find('.');
    std::string_view piece = core.substr(0, dot);
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // An empty piece ("1..2", "1.") or a number too large for unsigned long makes the whole
    // version unreadable.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    pieces.push_back(value);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  return pieces;
}

bool is_newer_version(std::string_view candidate, std::string_view running) {
  auto a = parse_version(candidate);
  auto b = parse_version(running);
  if (!a) return false;
  // With an unreadable running version, every readable candidate counts as newer.
  if (!b) return true;
  for (std::size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
    // 1.2 against 1.2.0 compares 0 with 0 at the end, so they are equal.
    unsigned long x = i < a->size() ? (*a)[i] : 0;
    unsigned long y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace pelmora::update
