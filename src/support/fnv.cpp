/*
 * Computes FNV-1a hashes in 32 and 64 bits with one shared loop, over raw bytes or over UTF-16
 * code units.
 */
#include "support/fnv.h"

#include <cstdio>
#include <type_traits>

#include "support/utf8.h"

namespace pelmora::fnv {
namespace {

constexpr uint32_t kBasis32 = 2166136261u;
constexpr uint32_t kPrime32 = 16777619u;
constexpr uint64_t kBasis64 = 0xcbf29ce484222325ull;
constexpr uint64_t kPrime64 = 0x100000001b3ull;

template <typename Hash, typename Units>
Hash fold(const Units& units, Hash basis, Hash prime) {
  Hash h = basis;
  for (auto unit : units) {
    using Unsigned = std::make_unsigned_t<decltype(unit)>;
    // Made unsigned first, since a signed char 0xE9 would widen to 0xFFFFFFE9 and change the hash.
    h ^= static_cast<Hash>(static_cast<Unsigned>(unit));
    h *= prime;
  }
  return h;
}

}  // namespace

uint32_t fnv1a32(std::string_view bytes) { return fold<uint32_t>(bytes, kBasis32, kPrime32); }
uint64_t fnv1a64(std::string_view bytes) { return fold<uint64_t>(bytes, kBasis64, kPrime64); }

// "é" is folded here as the one unit 0x00E9, but by fnv1a32 as the two bytes C3 A9.
uint32_t fnv1a32_utf16(std::string_view text) { return fold<uint32_t>(utf8::to_utf16(text), kBasis32, kPrime32); }
uint64_t fnv1a64_utf16(std::string_view text) { return fold<uint64_t>(utf8::to_utf16(text), kBasis64, kPrime64); }

std::string fnv_hex(std::string_view text) {
  // Eight digits and the terminating zero.
  char out[9];
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(fnv1a32_utf16(text)));
  return out;
}

}  // namespace pelmora::fnv
