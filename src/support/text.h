#pragma once
// Text helpers shared by every area: trimming, ASCII case, prefixes and UTF-8 steps.
#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora {

// " ", "\t", "\n", "\v", "\f", "\r": what the C library calls space.
bool is_ascii_space(char c);
// Removes ASCII space at both ends.
std::string trim_ascii(std::string_view text);

bool is_unicode_space(char32_t code_point);
// Removes Unicode white space at both ends; the text is valid UTF-8.
std::string trim_text(std::string_view text);
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix);
bool ends_with_ascii_ci(std::string_view text, std::string_view suffix);

void append_utf8(std::string& out, char32_t code_point);
// Reads one UTF-8 scalar at `pos` (valid input assumed), advancing `pos`.
char32_t next_code_point(std::string_view text, size_t& pos);

}  // namespace pelmora
