/*
 * Checks and repairs UTF-8 and converts it to and from UTF-16. decode_one holds the rules for a
 * well-formed sequence; next_scalar takes one step with it, while decode loops over it and gives
 * each scalar to a sink, through which repair and to_utf16 build their output. is_valid states the
 * same rules again without decoding, which lets repair return valid text as a plain copy. A change
 * to what counts as well formed has to be made in both places.
 */
#include "support/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pelmora::utf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at `at`. On an ill-formed sequence it reports the length of
// the maximal subpart (at least 1) and answers nothing.
struct Step {
  bool ok;
  char32_t value;
  std::size_t length;
};

// `at` must be below the size, since the lead byte is read without a check.
Step decode_one(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b0 = byte(at);
  if (b0 < 0x80) return {true, b0, 1};
  std::size_t need;
  char32_t value;
  // Narrowing this range rules out over-long forms, surrogates and values above U+10FFFF. E0 80,
  // for example, fails at its second byte because E0 needs at least A0 there.
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // 80..C1 and F5..FF cannot open a sequence; passing over one byte lets decoding resume at the
    // next.
    return {false, 0, 1};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (at + i >= s.size()) return {false, 0, i};
    const uint8_t b = byte(at + i);
    const uint8_t min = i == 1 ? lo : 0x80;
    const uint8_t max = i == 1 ? hi : 0xBF;
    // `i` counts the bytes accepted so far, and the offending byte is left for the next step: E2
    // 82 41 gives length 2, and then 41 is read as `A`.
    if (b < min || b > max) return {false, 0, i};
    value = (value << 6) | (b & 0x3F);
  }
  return {true, value, need + 1};
}

// Does not check the range: callers pass scalar values or kReplacement, never a surrogate.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

template <typename Sink>
void decode(std::string_view s, Sink sink) {
  std::size_t at = 0;
  while (at < s.size()) {
    const Step step = decode_one(s, at);
    sink(step.ok ? step.value : kReplacement);
    // The length is at least 1 even after a failure, so the loop always ends.
    at += step.length;
  }
}

}  // namespace

bool is_valid(std::string_view bytes) {
  // Mail text is mostly ASCII: eight bytes are looked at together, and the ASCII bytes
  // that open a word are skipped at once. A sequence is only checked, never decoded.
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  const auto continuation = [&](std::size_t i) { return (p[i] & 0xC0) == 0x80; };
  for (std::size_t at = 0; at < size;) {
    if (at + 8 <= size) {
      uint64_t word;
      // Copying the bytes avoids an unaligned read through a cast pointer.
      std::memcpy(&word, p + at, sizeof word);
      const uint64_t high = word & kHighBits;
      if (high == 0) {
        at += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        // In little-endian order the lowest set bit belongs to the earliest non-ASCII byte. With
        // `abc` before C3 that is bit 31, and 31 / 8 skips 3 bytes. On other machines the code
        // below advances a byte at a time.
        const auto ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
        if (ascii > 0) {
          at += ascii;
          continue;
        }
      }
    }
    const uint8_t b0 = p[at];
    if (b0 < 0x80) {
      ++at;
    } else if (b0 < 0xC2) {
      return false;  // a continuation byte alone, or an over-long lead
    } else if (b0 < 0xE0) {
      // The bounds test stands before the continuation tests, so no byte past the end is read; the
      // longer forms below do the same.
      if (at + 1 >= size || !continuation(at + 1)) return false;
      at += 2;
    } else if (b0 < 0xF0) {
      if (at + 2 >= size || !continuation(at + 1) || !continuation(at + 2)) return false;
      if ((b0 == 0xE0 && p[at + 1] < 0xA0) || (b0 == 0xED && p[at + 1] > 0x9F)) return false;  // over-long, surrogate
      at += 3;
    } else if (b0 < 0xF5) {
      if (at + 3 >= size || !continuation(at + 1) || !continuation(at + 2) || !continuation(at + 3)) return false;
      if ((b0 == 0xF0 && p[at + 1] < 0x90) || (b0 == 0xF4 && p[at + 1] > 0x8F)) return false;  // over-long, too high
      at += 4;
    } else {
      return false;
    }
  }
  return true;
}

char32_t next_scalar(std::string_view bytes, std::size_t& at) {
  const Step step = decode_one(bytes, at);
  at += step.length;
  return step.ok ? step.value : kReplacement;
}

std::string repair(std::string_view bytes) {
  if (is_valid(bytes)) return std::string(bytes);
  std::string out;
  // U+FFFD takes three bytes and may replace a single one, so the output can outgrow this
  // reservation.
  out.reserve(bytes.size() + 8);
  decode(bytes, [&](char32_t c) { append_utf8(out, c); });
  return out;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  decode(text, [&](char32_t c) {
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // Splits the remaining 20 bits into two halves: U+1F600 leaves 0xF600, whose upper part 0x3D
      // gives D83D and lower part 0x200 gives DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  });
  return out;
}

std::string from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The reverse of the split in to_utf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra `++i` then passes the low half.
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace pelmora::utf8
