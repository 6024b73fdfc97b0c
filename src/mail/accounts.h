#pragma once
// Login probes: connect, greet, upgrade when asked, log in, leave. Nothing is read
// or sent beyond that.
#include <string>

#include "app/app.h"
#include "auth/credentials.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// "IMAP · ", "POP3 · " or "SMTP · " and the greeting line (clipped to 120). Throws MailError.
std::string probe_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                          const Credential& credential);

Json mail_account_check(App& app, const std::string& protocol, const MailServerArgs& m);
Json mail_account_test(App& app, const std::string& protocol, const ServerSettings& server, const std::string& username, const std::string& password);

}  // namespace pelmora::mail
