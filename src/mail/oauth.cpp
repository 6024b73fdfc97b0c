/*
 * Both OAuth commands ignore their arguments and do nothing but call not_available, so its outcome
 * is theirs.
 */
#include "mail/oauth.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_oauth_start(App&, const std::string&, const std::string&, const std::string&, const std::optional<std::string>&, const std::optional<std::string>&, const std::optional<std::string>&) { not_available(); }
Json mail_oauth_revoke(App&, const std::string&) { not_available(); }

}  // namespace pelmora::mail
