#pragma once
// What every mail command starts with: the mailbox arguments, the credential from the
// keyring at the App's clock (an OAuth grant refreshed when due), then the login; and
// how a mail failure reaches the page.
#include <cstdint>
#include <string>

#include "app/app.h"
#include "app/args.h"
#include "auth/credentials.h"
#include "mail/imap/imap_session.h"
#include "net/mail_error.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// Reads `server`, `username`, `reference` in that order.
MailServerArgs read_mail_server_args(const Args& args);

// Unix seconds by the App's clock: every protocol and the sign-in judge expiry by it.
uint64_t now_seconds(App& app);
Credential resolve_credential(App& app, const std::string& reference);

// resolve_credential at the App's clock, as a session signs in with it.
ImapCredential imap_credential(App& app, const std::string& reference);
ImapCredential imap_credential_of(Credential credential);
ImapSession imap_open(App& app, const MailServerArgs& m);

// The page reads a mail failure as "code: detail".
[[noreturn]] void fail_with(const MailError& e);

}  // namespace pelmora::mail
