/*
 * Saves, looks up and deletes account secrets in the keyring; a save or delete then closes the
 * sessions kept for that reference.
 */
#include "commands/mail_credentials.h"

#include "app/managed_states.h"
#include "auth/credentials.h"

namespace pelmora::mail {

Json mail_credential_save(App& app, const std::string& reference, const std::string& secret) {
  credential_set(app.keyring, reference, secret);
  // A kept session may have logged in with the earlier secret; closing it makes the next call use
  // the new one.
  app.states.pop3_sessions.close_owner(reference);
  app.states.imap_sessions.close_owner(reference);
  return nullptr;
}

Json mail_credential_has(App& app, const std::string& reference) {
  // Answers true or false; the secret itself stays here.
  return credential_get(app.keyring, reference).has_value();
}

Json mail_credential_delete(App& app, const std::string& reference) {
  credential_delete(app.keyring, reference);
  // The account is going: its kept sessions go with it.
  app.states.pop3_sessions.close_owner(reference);
  app.states.imap_sessions.close_owner(reference);
  return nullptr;
}

}  // namespace pelmora::mail
