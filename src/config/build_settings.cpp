/*
 * Gives the deployment macros typed accessors, and stops the compile when one of the seven is
 * undefined; an empty string still counts as defined.
 */
#include "config/build_settings.h"

#if !defined(PELMORA_API_ORIGIN) || !defined(PELMORA_WEB_ORIGIN) || !defined(PELMORA_RELEASE_HOSTS) ||       \
    !defined(PELMORA_HOLIDAYS_ORIGIN) || !defined(PELMORA_UPDATER_HOST) || !defined(PELMORA_UPDATER_PORT) || \
    !defined(PELMORA_UPDATER_ED25519_KEY)
#error "the deployment settings come from cmake/config.cmake"
#endif

namespace pelmora::config::build {

// The view copies nothing, so the macro must expand to text that lives as long as the program,
// such as a string literal.
std::string_view api_origin() { return PELMORA_API_ORIGIN; }
std::string_view web_origin() { return PELMORA_WEB_ORIGIN; }
std::string_view release_hosts() { return PELMORA_RELEASE_HOSTS; }
std::string_view holidays_origin() { return PELMORA_HOLIDAYS_ORIGIN; }
std::string_view updater_host() { return PELMORA_UPDATER_HOST; }
uint16_t updater_port() { return PELMORA_UPDATER_PORT; }
std::string_view updater_pubkey() { return PELMORA_UPDATER_ED25519_KEY; }

}  // namespace pelmora::config::build
