#pragma once
// Login probes: connect, greet, upgrade when asked, log in, leave. Nothing is read
// or sent beyond that.
#include <optional>
#include <string>

#include "auth/credentials.h"
#include "mail/imap/imap_session.h"
#include "mail/smtp.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// "IMAP · ", "POP3 · " or "SMTP · " and the greeting line (clipped to 120). Throws MailError.
std::string probe_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                          const Credential& credential);

// probe_account as a result: ok with the server's greeting, or the failure's code and detail.
CommandResult check_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                            const Credential& credential);

// check_account, except that an IMAP probe whose server named its capabilities as it let the
// probe in (most say them in the login's OK) leaves its session signed in instead of saying
// LOGOUT: the account's first sync can go on with it rather than log in again.
struct CheckedAccount {
  CommandResult result;
  std::optional<ImapSession> session;  // only with result.ok
};
CheckedAccount check_account_keeping(const std::string& protocol, const ServerSettings& server,
                                     const std::string& username, const Credential& credential);

}  // namespace pelmora::mail
