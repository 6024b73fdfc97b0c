/*
 * Supplies the POP3 side of the session pool: how a kept connection is ended, and places and
 * identities marked "pop3".
 */
#include "commands/pop3_sessions.h"

#include "commands/session_identity.h"
#include "mail/pop3.h"

namespace pelmora::mail {

namespace {

void goodbye(Connection& c, bool await) {
  if (await) {
    pop3_quit(c);
    return;
  }
  try {
    // Only written, with no reply read, because the pool asks for this form at exit.
    write_line(c, "QUIT");
  } catch (const MailError&) {
    // Gone already: the socket closes with the connection.
  }
}

}  // namespace

Pop3Sessions::Pop3Sessions() : SessionPool<Connection>(goodbye) {}

std::string pop3_place(const ServerSettings& server, const std::string& username) {
  return session_place("pop3", server, username);
}

SessionIdentity pop3_identity(const MailServerArgs& m, const Credential& credential) {
  return session_identity("pop3", m, credential);
}

}  // namespace pelmora::mail
