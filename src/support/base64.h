#pragma once
// Standard base64 (A-Z a-z 0-9 + /) with "=" padding: how bytes cross the command
// boundary. The decoder takes only the canonical form, so one byte string has one text.
#include <string>
#include <string_view>

#include "support/failure.h"

namespace pelmora::base64 {

class Base64Error : public Failure {
 public:
  explicit Base64Error(const std::string& text) : Failure(text) {}
};

std::string encode(std::string_view bytes);

// Throws Base64Error with a description of the first fault (its position counted
// from 0): a length that is not a multiple of 4, a character outside the alphabet
// (white space included), misplaced padding, or bits left over in the last symbol.
std::string decode(std::string_view text);

}  // namespace pelmora::base64
