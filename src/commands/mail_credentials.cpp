#include "commands/mail_credentials.h"

#include "app/managed_states.h"
#include "auth/credentials.h"

namespace pelmora::mail {

Json mail_credential_save(App& app, const std::string& reference, const std::string& secret) {
  credential_set(app.keyring, reference, secret);
  app.states.pop3_sessions.close_owner(reference);
  return nullptr;
}

Json mail_credential_has(App& app, const std::string& reference) {
  return credential_get(app.keyring, reference).has_value();
}

Json mail_credential_delete(App& app, const std::string& reference) {
  credential_delete(app.keyring, reference);
  app.states.pop3_sessions.close_owner(reference);  // the account is going: its kept session goes with it
  return nullptr;
}

}  // namespace pelmora::mail
