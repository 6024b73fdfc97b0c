#pragma once
// Byte and text codecs shared by the parser, the writer and the PGP checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/text.h"

namespace pelmora::mail {

std::string base64_encode(std::string_view bytes);
// Standard alphabet, padding required; nothing for any invalid character or length.
std::optional<std::string> base64_decode(std::string_view text);

uint64_t fnv1a64(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);
// Every invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace pelmora::mail
