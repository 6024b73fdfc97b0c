#include "config/build_settings.h"

#if !defined(PELMORA_API_ORIGIN) || !defined(PELMORA_WEB_ORIGIN) || !defined(PELMORA_RELEASE_HOSTS) || \
    !defined(PELMORA_HOLIDAYS_ORIGIN) || !defined(PELMORA_UPDATER_ENDPOINT) || !defined(PELMORA_UPDATER_PUBKEY)
#error "the deployment settings come from cmake/config.cmake"
#endif

namespace pelmora::config::build {

std::string_view api_origin() { return PELMORA_API_ORIGIN; }
std::string_view web_origin() { return PELMORA_WEB_ORIGIN; }
std::string_view release_hosts() { return PELMORA_RELEASE_HOSTS; }
std::string_view holidays_origin() { return PELMORA_HOLIDAYS_ORIGIN; }
std::string_view updater_endpoint() { return PELMORA_UPDATER_ENDPOINT; }
std::string_view updater_pubkey() { return PELMORA_UPDATER_PUBKEY; }

}  // namespace pelmora::config::build
