#include "mail/smtp.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_send(App&, const MailServerArgs&, const ExportMessage&) { not_available(); }

}  // namespace pelmora::mail
