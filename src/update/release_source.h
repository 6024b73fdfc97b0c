#pragma once
// Where releases come from: one HTTPS host and port fixed when the program is built, and
// the Ed25519 public key their packages are signed with.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora::update {

inline constexpr std::string_view kManifestPath = "/v1/releases/stable";

struct ReleaseSource {
  std::string host;
  uint16_t port = 443;
  std::string public_key;  // the 32-byte key in base64; empty when the build has none
};

struct HttpsUrl {
  std::string host;
  uint16_t port = 443;
  std::string target;  // path and query, starting with "/"
};

// Only "https://host[:port]/path". Plain http and every other form are refused.
HttpsUrl parse_https_url(std::string_view url);

// The URL must name the configured host and port: a manifest cannot send us elsewhere.
void require_release_host(const HttpsUrl& url, const ReleaseSource& source);

}  // namespace pelmora::update
