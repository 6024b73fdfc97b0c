/*
 * Resolves the credential behind a reference, marks it as an access token or, for every other
 * kind, as a password, and logs in to the server with it.
 */
#include "mail/imap/imap_open.h"

#include "auth/credentials.h"

namespace pelmora::mail {

ImapCredential imap_credential(App& app, const std::string& reference) {
  Credential c = resolve_credential(app, reference);
  return {c.kind == Credential::Kind::access_token ? ImapCredential::Kind::AccessToken : ImapCredential::Kind::Password,
          std::move(c.text)};
}

ImapSession imap_open(App& app, const MailServerArgs& m) {
  ImapCredential credential = imap_credential(app, m.reference);
  return imap_login(m.server, m.username, credential);
}

}  // namespace pelmora::mail
