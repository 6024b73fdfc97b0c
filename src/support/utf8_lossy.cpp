/*
 * Turns arbitrary bytes into valid UTF-8 in one pass, copying well-formed sequences unchanged and
 * putting U+FFFD in place of the rest. rule_for tells from a lead byte how many bytes must follow
 * and which range the second may have; utf8_lossy checks the bytes against that.
 */
#include "support/utf8_lossy.h"

namespace pelmora {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadRule {
  int continuation_bytes;  // -1: not a lead byte
  unsigned char second_low;
  unsigned char second_high;
};

LeadRule rule_for(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};  // nothing above U+10FFFF
  return {-1, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    LeadRule rule = rule_for(b);
    if (rule.continuation_bytes < 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < rule.continuation_bytes; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      auto c = static_cast<unsigned char>(bytes[j]);
      // Only the second byte has a range that depends on the lead; later ones may be anything in
      // 80..BF.
      unsigned char low = k == 0 ? rule.second_low : 0x80;
      unsigned char high = k == 0 ? rule.second_high : 0xBF;
      if (c < low || c > high) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += kReplacement;  // the maximal prefix read so far is one replacement
    }
    // After a failure `j` stands on the rejected byte, which is then examined as a new start: F0
    // 9F 41 gives one U+FFFD and then `A`. As `j` is at least `i + 1`, the loop always advances.
    i = j;
  }
  return out;
}

}  // namespace pelmora
