/*
 * Saving, looking up and deleting a mail credential all ignore their arguments and only call
 * not_available().
 */
#include "mail/credentials.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_credential_save(App&, const std::string&, const std::string&) { not_available(); }
Json mail_credential_has(App&, const std::string&) { not_available(); }
Json mail_credential_delete(App&, const std::string&) { not_available(); }

}  // namespace pelmora::mail
