#pragma once
// Byte and text codecs shared by the parser, the writer and the PGP checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::mail {

std::string base64_encode(std::string_view bytes);
// Standard alphabet, padding required; nothing for any invalid character or length.
std::optional<std::string> base64_decode(std::string_view text);

uint64_t fnv1a64(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);
// Every invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);

bool is_unicode_space(char32_t code_point);
// Removes Unicode white space at both ends; the text is valid UTF-8.
std::string trim_text(std::string_view text);
std::string ascii_lower(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);

// Reads one UTF-8 scalar at `pos` (valid input assumed), advancing `pos`.
char32_t next_code_point(std::string_view text, size_t& pos);

}  // namespace pelmora::mail
