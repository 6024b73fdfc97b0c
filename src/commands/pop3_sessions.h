#pragma once
// The POP3 sessions kept between the calls of one fetch run (see session_pool.h): a
// call that leaves messages for the next keeps its session, and the next call for the
// same mailbox and credential starts at STAT instead of a new login.
#include <string>

#include "auth/credentials.h"
#include "commands/session_pool.h"
#include "net/connection.h"
#include "net/server_settings.h"

namespace pelmora::mail {

using Pop3Lease = SessionPool<Connection>::Lease;

// Managed state. Kept sessions end with QUIT.
class Pop3Sessions : public SessionPool<Connection> {
 public:
  Pop3Sessions();
};

// The mailbox: the server's host (edge space and ASCII case aside) and the user name.
std::string pop3_place(const ServerSettings& server, const std::string& username);
// The place, and as key the whole server, the user, the reference and a digest of the
// credential: a session is never handed to a call that signs in differently.
SessionIdentity pop3_identity(const MailServerArgs& m, const Credential& credential);

}  // namespace pelmora::mail
