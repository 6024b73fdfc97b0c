/*
 * Starting and stopping a mail watch both ignore their arguments and only call not_available().
 */
#include "mail/idle.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_watch_start(App&, const std::string&, const MailServerArgs&) { not_available(); }
Json mail_watch_stop(App&, const std::string&) { not_available(); }

}  // namespace pelmora::mail
