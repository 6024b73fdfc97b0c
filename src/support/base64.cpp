/*
 * Turns bytes into padded base64 text and back. Encoding packs three bytes into 24 bits and cuts
 * them into four symbols; decoding checks length and padding, then feeds 6 bits per symbol into an
 * accumulator and takes out a byte whenever 8 are there.
 */
#include "support/base64.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace pelmora::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kTable = make_table();

[[noreturn]] void fail(const std::string& what) { throw Base64Error("base64 no válido: " + what); }

std::string describe_byte(uint8_t b) {
  char buf[64];
  // Space, control characters and bytes from 0x7F up are shown as hexadecimal, so a newline reads
  // "de byte 0x0A".
  if (b > 0x20 && b < 0x7F) {
    std::snprintf(buf, sizeof buf, "\"%c\"", static_cast<char>(b));
  } else {
    std::snprintf(buf, sizeof buf, "de byte 0x%02X", b);
  }
  return buf;
}

}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Through uint8_t first: where char is signed, a byte such as 0xFF would otherwise spread ones
  // over the higher bits.
  const auto at = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // The single byte "M" (0x4D) gives the values 19 and 16, so "TQ==".
    const uint32_t n = at(i) << 16;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t n = at(i) << 16 | at(i + 1) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    fail("la longitud " + std::to_string(text.size()) + " no es múltiplo de 4");
  }
  std::size_t padding = 0;
  // Only the last two characters can count as padding; in "A===" the "=" at position 1 is still
  // read as data and refused.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_end = text.size() - padding;

  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_end; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const int8_t v = kTable[c];
    if (v == kInvalid) {
      if (c == '=') fail("relleno \"=\" fuera de lugar en la posición " + std::to_string(i));
      fail("carácter " + describe_byte(c) + " no permitido en la posición " + std::to_string(i));
    }
    // Bits already used are not cleared; they shift out at the top, and only the lowest `bits`
    // ones still matter.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // With one "=" the last symbol carries 2 unused bits, with two "=" 4: they must be zero.
  if (padding > 0 && (acc & ((1u << bits) - 1)) != 0) {
    fail("el último símbolo deja bits sobrantes en la posición " + std::to_string(data_end - 1));
  }
  return out;
}

}  // namespace pelmora::base64
