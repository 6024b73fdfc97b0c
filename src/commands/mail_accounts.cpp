#include "commands/mail_accounts.h"

#include "app/managed_states.h"
#include "commands/imap_sessions.h"
#include "commands/mail_session.h"
#include "mail/accounts.h"
#include "mime/mime_codec.h"

namespace pelmora::mail {

namespace {

// A POP3 probe is a login like any other: a session we keep for that mailbox ends first,
// so that a server that locks the mailbox per session lets the probe in.
void free_pop3_mailbox(App& app, const std::string& protocol, const ServerSettings& server,
                       const std::string& username) {
  if (protocol == "pop3") app.states.pop3_sessions.release_place(pop3_place(server, username));
}

}  // namespace

Json mail_account_check(App& app, const std::string& protocol, const MailServerArgs& m) {
  if (trim_text(m.reference).empty())
    return to_json(CommandResult{false, "config", "el buzón no tiene referencia de credencial"});
  try {
    Credential credential = resolve_credential(app, m.reference);
    free_pop3_mailbox(app, protocol, m.server, m.username);
    return to_json(check_account(protocol, m.server, m.username, credential));
  } catch (const MailError& e) {
    CommandResult r = command_result_from(e);
    if (r.code == "config") r.code = "credential";
    return to_json(r);
  }
}

Json mail_account_test(App& app, const std::string& protocol, const ServerSettings& server, const std::string& username,
                       const std::string& password) {
  free_pop3_mailbox(app, protocol, server, username);
  Credential credential{Credential::Kind::password, password};
  if (protocol != "imap") return to_json(check_account(protocol, server, username, credential));
  // A new account is tested just before it is saved and synced: its sync goes on with this login.
  CheckedAccount checked = check_account_keeping(protocol, server, username, credential);
  if (checked.session) {
    app.states.imap_sessions.offer(imap_identity(MailServerArgs{server, username, {}}, credential),
                                   std::move(*checked.session));
  }
  return to_json(checked.result);
}

}  // namespace pelmora::mail
