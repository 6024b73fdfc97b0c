#include "mail/accounts.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_account_check(App&, const std::string&, const MailServerArgs&) { not_available(); }
Json mail_account_test(App&, const std::string&, const ServerSettings&, const std::string&, const std::string&) { not_available(); }

}  // namespace pelmora::mail
