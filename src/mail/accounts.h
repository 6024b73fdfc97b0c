#pragma once
// Login probes: connect, greet, upgrade when asked, log in, leave. Nothing is read
// or sent beyond that.
#include <string>

#include "auth/credentials.h"
#include "mail/smtp.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// "IMAP · ", "POP3 · " or "SMTP · " and the greeting line (clipped to 120). Throws MailError.
std::string probe_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                          const Credential& credential);

// probe_account as a result: ok with the server's greeting, or the failure's code and detail.
CommandResult check_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                            const Credential& credential);
}  // namespace pelmora::mail
