#include "commands/mail_accounts.h"

#include "commands/mail_session.h"
#include "mail/accounts.h"
#include "mime/mime_codec.h"

namespace pelmora::mail {

Json mail_account_check(App& app, const std::string& protocol, const MailServerArgs& m) {
  if (trim_text(m.reference).empty())
    return to_json(CommandResult{false, "config", "el buzón no tiene referencia de credencial"});
  try {
    Credential credential = resolve_credential(app, m.reference);
    return to_json(check_account(protocol, m.server, m.username, credential));
  } catch (const MailError& e) {
    CommandResult r = command_result_from(e);
    if (r.code == "config") r.code = "credential";
    return to_json(r);
  }
}

Json mail_account_test(App&, const std::string& protocol, const ServerSettings& server, const std::string& username,
                       const std::string& password) {
  return to_json(check_account(protocol, server, username, Credential{Credential::Kind::password, password}));
}

}  // namespace pelmora::mail
