#pragma once
#include <string>
#include <string_view>

namespace pelmora::update {

// Whether `signature` (base64, 64 bytes) is the Ed25519 signature of exactly `bytes` under
// `public_key` (base64, 32 bytes). An unreadable signature is simply no match; a missing or
// unreadable key throws UpdateError (the build has no usable key).
bool signature_matches(std::string_view public_key, std::string_view bytes, std::string_view signature);

// What a release's signature vouches for: this version of exactly these bytes, so a host
// cannot offer an older signed package under a newer version. The text is
//   "pelmora-release\nversion <version>\nsha256 <lower-case hex of the bytes' SHA-256>\n".
std::string release_statement(std::string_view version, std::string_view bytes);

// Whether `signature` is the signature of release_statement(version, bytes).
bool release_signature_matches(std::string_view public_key, std::string_view version, std::string_view bytes,
                               std::string_view signature);

}  // namespace pelmora::update
