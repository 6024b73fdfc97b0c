/*
 * Sends one message over SMTP, returning an empty reference or a MailError from resolving the
 * credential as a JSON result instead of throwing it.
 */
#include "commands/mail_smtp.h"

#include "commands/mail_session.h"
#include "mail/smtp.h"
#include "mime/mime_codec.h"

namespace pelmora::mail {

Json mail_send(App& app, const MailServerArgs& m, const ExportMessage& message) {
  if (trim_text(m.reference).empty())
    return to_json(CommandResult{false, "config", "el buzón no tiene referencia de credencial"});
  Credential credential{Credential::Kind::password, {}};
  try {
    credential = resolve_credential(app, m.reference);
  } catch (const MailError& e) {
    CommandResult r = command_result_from(e);
    // Renamed so that "config" is left to the empty-reference result above.
    if (r.code == "config") r.code = "credential";
    return to_json(r);
  }
  return to_json(send_message(m.server, m.username, credential, message));
}

}  // namespace pelmora::mail
