#pragma once
// FNV-1a hashes: over bytes, and over the UTF-16 code units of a text (as the page
// hashes JavaScript strings, each unit XORed in whole), so both sides agree.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora::fnv {

uint32_t fnv1a32(std::string_view bytes);
uint64_t fnv1a64(std::string_view bytes);

// `text` is UTF-8; ill-formed bytes count as U+FFFD, as in the page.
uint32_t fnv1a32_utf16(std::string_view text);
uint64_t fnv1a64_utf16(std::string_view text);

// Eight lower-case hexadecimal digits of fnv1a32_utf16.
std::string fnv_hex(std::string_view text);

}  // namespace pelmora::fnv
