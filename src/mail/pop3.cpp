#include "mail/pop3.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_pop3_sync(App&, const MailServerArgs&, const std::vector<uint64_t>&) { not_available(); }
Json mail_pop3_forget(App&, const MailServerArgs&, const std::vector<uint64_t>&) { not_available(); }

}  // namespace pelmora::mail
