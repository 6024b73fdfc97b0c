#pragma once
// The release manifest the update host serves at /v1/releases/stable:
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-12-01T00:00:00Z",
//    "url": "https://<update host>/.../pelmora-1.2.0", "signature": "<Ed25519, base64>"}
#include <string>
#include <string_view>

namespace pelmora::update {

struct Release {
  std::string version;
  std::string notes;  // trimmed; empty when none
  std::string date;   // empty when none
  std::string url;
  std::string signature;  // base64 of the 64-byte Ed25519 signature of release_statement(version, package bytes)
};

// Throws UpdateError ("... manifest ...") for anything but such an object.
Release parse_manifest(std::string_view json_text);

}  // namespace pelmora::update
