/*
 * Byte and text helpers: strict base64, a 64-bit FNV-1a hash, UTF-8 checking, repair, encoding and
 * decoding, and trimming and ASCII case folding. is_valid_utf8 and lossy_utf8 share one sequence
 * checker, so they agree on what is malformed. next_code_point does not check continuation bytes,
 * so it and trim_text, which is built on it, expect text that is already valid, such as the output
 * of lossy_utf8. Nothing is shared between calls but two constant tables.
 */
#include "mail/mime_codec.h"

#include <array>

namespace pelmora::mail {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Builds the inverse of kAlphabet at compile time. Bytes outside the alphabet, "=" included, map
// to -1, which is why the entries are signed.
constexpr std::array<int8_t, 256> make_reverse() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kReverse = make_reverse();

// Length of the valid UTF-8 sequence at `pos`, or 0 with `bad` set to the bytes to skip.
size_t valid_sequence(std::string_view s, size_t pos, size_t& bad) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(pos);
  bad = 1;
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 are absent because they could only start overlong forms. The narrowed second
  // byte rules out overlong forms after 0xE0 and 0xF0, surrogates after 0xED, and values above
  // U+10FFFF after 0xF4.
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c == 0xE0) need = 2, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) need = 2;
  else if (c == 0xED) need = 2, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) need = 2;
  else if (c == 0xF0) need = 3, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) need = 3;
  else if (c == 0xF4) need = 3, hi = 0x8F;
  else return 0;
  // On failure bad covers the prefix that was still valid. For E2 82 41 the second byte passes and
  // sets bad to 2, then 41 is refused, so lossy_utf8 writes one replacement and resumes at "A".
  for (size_t k = 1; k <= need; ++k) {
    if (pos + k >= s.size()) return 0;
    unsigned char n = b(pos + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (n < l || n > h) return 0;
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

// Takes three bytes at a time as a 24-bit number and cuts it into four 6-bit indexes; a short tail
// is shifted into the high bits and padded. "Ma" becomes 0x4D6100, indexes 19, 22 and 4, and so
// "TWE=".
std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto u = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = u(i) << 16 | u(i + 1) << 8 | u(i + 2);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (bytes.size() - i == 1) {
    uint32_t v = u(i) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    uint32_t v = u(i) << 16 | u(i + 1) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Strict: the length must be a multiple of four, and line breaks or spaces make it fail. Padding
// is accepted only in the last two places of the last group. Empty text decodes to an empty
// string, not to a failure.
std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = kReverse[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    uint32_t n = static_cast<uint32_t>(v[0]) << 18 | static_cast<uint32_t>(v[1]) << 12 |
                 static_cast<uint32_t>(v[2]) << 6 | static_cast<uint32_t>(v[3]);
    out += static_cast<char>(n >> 16);
    // Each padding sign takes away one output byte: "TWE=" has one, so only the first two bytes
    // are written. Leftover low bits are dropped unchecked.
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

// The multiplication wraps modulo 2^64 as the hash requires, and the unsigned loop variable keeps
// high bytes from being sign-extended. Empty input returns the starting value.
uint64_t fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0, bad = 0;
  while (pos < bytes.size()) {
    size_t n = valid_sequence(bytes, pos, bad);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

// Valid input comes back unchanged. The output can outgrow the reserved size, since one bad byte
// turns into the three bytes of U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0, bad = 0;
  while (pos < bytes.size()) {
    size_t n = valid_sequence(bytes, pos, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      pos += bad;
    } else {
      out.append(bytes.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

// Surrogates and values above U+10FFFF are replaced by U+FFFD, so the output stays valid. U+00E9
// takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void append_utf8(std::string& out, char32_t cp) {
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

// Needs pos below the size, and moves it forward by at least one byte. A sequence cut off by the
// end gives U+FFFD and puts pos at the end, so callers' loops finish.
char32_t next_code_point(std::string_view s, size_t& pos) {
  auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  char32_t c = b(pos);
  size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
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

// The end moves past each non-space character seen, so inner spaces survive: "  a b " keeps bytes
// 2 to 5. Text of spaces alone gives an empty string.
std::string trim_text(std::string_view text) {
  size_t start = 0, end = text.size();
  size_t pos = 0;
  bool seen = false;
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

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters and the
// length stay as they were.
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

}  // namespace pelmora::mail
