#pragma once
// UTF-8 checks and repair, and conversion to and from UTF-16 code units.
#include <string>
#include <string_view>

namespace pelmora::utf8 {

bool is_valid(std::string_view bytes);

// The scalar value at `at`, advancing `at` past it; an ill-formed sequence gives U+FFFD
// and is passed over as `repair` would replace it, so stepping through any bytes meets
// the scalars of their repaired text.
char32_t next_scalar(std::string_view bytes, std::size_t& at);

// Every ill-formed sequence (each maximal subpart, as browsers decode) becomes U+FFFD.
std::string repair(std::string_view bytes);

// Ill-formed input is repaired first, so the result is always well formed.
std::u16string to_utf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string from_utf16(std::u16string_view units);

}  // namespace pelmora::utf8
