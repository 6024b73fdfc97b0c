#include "mail/import.h"

#include "command_error.h"

namespace pelmora::mail {

Json mail_import_pick(App&) { not_available(); }

}  // namespace pelmora::mail
