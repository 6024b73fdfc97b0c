/*
 * The four PGP commands ignore their arguments and do nothing but call not_available.
 */
#include "mail/pgp.h"

#include "command_error.h"

namespace pelmora::mail {

Json pgp_keys(App&) { not_available(); }
Json pgp_key_import(App&, const std::string&) { not_available(); }
Json pgp_key_forget(App&, const std::string&) { not_available(); }
Json pgp_verify(App&, const std::string&, const std::optional<std::string>&) { not_available(); }

}  // namespace pelmora::mail
