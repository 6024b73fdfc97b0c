/*
 * Trims text, compares it and changes its case, and reads or writes single UTF-8 code points. The
 * case functions touch ASCII letters alone and ignore the locale, so the bytes of longer sequences
 * pass through unchanged. trim_text falls back on next_code_point and is_unicode_space when an end
 * may hold a non-ASCII character, while the prefix and suffix tests cut a slice and hand it to
 * iequals_ascii. No state is kept between calls.
 */
#include "support/text.h"

namespace pelmora {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trim_ascii(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_ascii_space(text[b])) ++b;
  while (e > b && is_ascii_space(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form, so U+FFFD is written in their place.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The lead byte alone decides the length, and continuation bytes are not checked. `pos` must be
// below the size on entry. For E2 82 AC the value grows from 0x02 to 0x82 to 0x20AC, and `pos`
// moves by 3.
char32_t next_code_point(std::string_view s, size_t& pos) {
  auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  char32_t c = b(pos);
  size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text moves `pos` to the end, so a caller's loop stops
  // there.
  if (pos + n > s.size()) {
    pos = s.size();
    return 0xFFFD;
  }
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(pos + k) & 0x3F);
  pos += n;
  return cp;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_text(std::string_view text) {
  // Mostly the ends are ASCII: cut ASCII spaces there, and take the walk over every code
  // point below only when a byte near an end could belong to a longer sequence.
  auto ascii = [&](size_t i) { return static_cast<unsigned char>(text[i]) < 0x80; };
  auto ascii_space = [&](size_t i) { return text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'); };
  size_t first = 0, last = text.size();
  while (first < last && ascii_space(first)) ++first;
  while (last > first && ascii_space(last - 1)) --last;
  if (first == last) return {};
  bool plain_ends = ascii(first);
  // Looks at up to four bytes before `last`, the greatest length of a UTF-8 sequence.
  for (size_t i = last; plain_ends && i > first && i + 3 >= last; --i) plain_ends = ascii(i - 1);
  if (plain_ends) return std::string(text.substr(first, last - first));
  size_t start = 0, end = text.size();
  size_t pos = 0;
  bool seen = false;
  // `start` is set once, while `end` moves past each character that is not space, so inner spaces
  // stay. For U+00A0, `a b`, U+00A0 (7 bytes), `start` is 2 and `end` is 5.
  while (pos < text.size()) {
    size_t at = pos;
    char32_t cp = next_code_point(text, pos);
    if (!is_unicode_space(cp)) {
      if (!seen) start = at;
      seen = true;
      end = pos;
    }
  }
  if (!seen) return {};
  return std::string(text.substr(start, end - start));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals_ascii(text.substr(0, prefix.size()), prefix);
}

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix) {
  // The size test must come first: with a suffix longer than the text, the unsigned subtraction
  // would wrap around.
  return text.size() >= suffix.size() && iequals_ascii(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace pelmora
