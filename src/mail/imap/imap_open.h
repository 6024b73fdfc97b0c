#pragma once
// Opening the session of a mail command: the credential from the keyring (an OAuth
// grant refreshed when due), then the login.
#include <string>

#include "app/app.h"
#include "mail/imap/imap_session.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// resolve_credential at the App's clock, as a session signs in with it.
ImapCredential imap_credential(App& app, const std::string& reference);

ImapSession imap_open(App& app, const MailServerArgs& m);

}  // namespace pelmora::mail
