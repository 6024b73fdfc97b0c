#include "commands/imap_sessions.h"

#include "commands/session_identity.h"
#include "net/mail_error.h"

namespace pelmora::mail {

namespace {

void goodbye(ImapSession& session, bool await) {
  try {
    imap_logout(session, await);
  } catch (const MailError&) {
    // Gone already: the socket closes with the connection.
  }
}

}  // namespace

ImapSessions::ImapSessions() : SessionPool<ImapSession>(goodbye) {}

SessionIdentity imap_identity(const MailServerArgs& m, const Credential& credential) {
  return session_identity("imap", m, credential);
}

}  // namespace pelmora::mail
