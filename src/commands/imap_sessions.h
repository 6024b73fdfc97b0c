#pragma once
// The IMAP sessions kept between calls (see session_pool.h): the folder list, the sync and
// the pages of older mail of one account follow one another, and each call after the first
// starts with a NOOP on the session the last one left, its folder still selected, instead of
// a new login.
#include "auth/credentials.h"
#include "commands/session_pool.h"
#include "mail/imap/imap_session.h"
#include "net/server_settings.h"

namespace pelmora::mail {

using ImapLease = SessionPool<ImapSession>::Lease;

// Managed state. Kept sessions end with LOGOUT.
class ImapSessions : public SessionPool<ImapSession> {
 public:
  ImapSessions();
};

SessionIdentity imap_identity(const MailServerArgs& m, const Credential& credential);

}  // namespace pelmora::mail
