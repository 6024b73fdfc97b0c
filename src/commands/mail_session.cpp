/*
 * Turns a command's mailbox arguments into a signed-in IMAP session. The credential reference is
 * resolved through the keyring, converted to the form the IMAP login takes, and used at once to
 * log in; callers can also stop after the credential.
 */
#include "commands/mail_session.h"

#include "app/command_error.h"

namespace pelmora::mail {

MailServerArgs read_mail_server_args(const Args& args) {
  MailServerArgs m;
  m.server = args.record<ServerSettings>("server", read_server_settings);
  m.username = args.text("username");
  m.reference = args.text("reference");
  return m;
}

uint64_t now_seconds(App& app) {
  const int64_t ms = app.clock.now_ms();
  // A negative clock gives 0, since the cast would turn it into a huge unsigned time; 1999 ms
  // gives 1.
  return ms < 0 ? 0 : static_cast<uint64_t>(ms / 1000);
}

Credential resolve_credential(App& app, const std::string& reference) {
  return resolve_credential(app.keyring, reference, now_seconds(app));
}

ImapCredential imap_credential(App& app, const std::string& reference) {
  return imap_credential_of(resolve_credential(app, reference));
}

ImapCredential imap_credential_of(Credential c) {
  // Every kind other than access_token signs in as a password.
  return {c.kind == Credential::Kind::access_token ? ImapCredential::Kind::AccessToken : ImapCredential::Kind::Password,
          std::move(c.text)};
}

ImapSession imap_open(App& app, const MailServerArgs& m) {
  ImapCredential credential = imap_credential(app, m.reference);
  return imap_login(m.server, m.username, credential);
}

void fail_with(const MailError& e) { throw CommandError(mail_error_text(e)); }

}  // namespace pelmora::mail
