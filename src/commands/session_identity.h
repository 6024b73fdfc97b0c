#pragma once
// Who a kept mail session belongs to (see session_pool.h): the mailbox it is logged in to,
// and everything that signs in, so that a session is never handed to a call that would
// sign in differently.
#include <string>
#include <string_view>

#include "auth/credentials.h"
#include "commands/session_pool.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// The mailbox: the protocol, the server's host (edge space and ASCII case aside) and the user.
std::string session_place(std::string_view protocol, const ServerSettings& server, const std::string& username);
// The place, and as key the whole server, the user, a digest of the credential and the
// reference, which is the owner; the key without the reference is the session's sign-in.
SessionIdentity session_identity(std::string_view protocol, const MailServerArgs& m, const Credential& credential);

}  // namespace pelmora::mail
