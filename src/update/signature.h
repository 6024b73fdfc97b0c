#pragma once
#include <string_view>

namespace pelmora::update {

// Whether `signature` (base64, 64 bytes) is the Ed25519 signature of exactly `bytes` under
// `public_key` (base64, 32 bytes). An unreadable signature is simply no match; a missing or
// unreadable key throws UpdateError (the build has no usable key).
bool signature_matches(std::string_view public_key, std::string_view bytes, std::string_view signature);

}  // namespace pelmora::update
