#pragma once
// Deployment values chosen when the program is built (CMake cache variables in
// cmake/config.cmake), so no key or host is fixed in the source.
#include <cstdint>
#include <string_view>

namespace pelmora::config::build {

std::string_view api_origin();
std::string_view web_origin();
std::string_view release_hosts();  // e.g. "https://*.example.org": the release endpoint's hosting domain
std::string_view holidays_origin();
std::string_view updater_host();
uint16_t updater_port();
std::string_view updater_pubkey();  // Ed25519, base64; empty in builds without one

}  // namespace pelmora::config::build
