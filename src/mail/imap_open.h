#pragma once
// Opening the session of a mail command: the credential from the keyring (an OAuth
// grant refreshed when due), then the login.
#include <string>

#include "app.h"
#include "mail/imap_session.h"
#include "mail/server_settings.h"

namespace pelmora::mail {

ImapCredential imap_credential(App& app, const std::string& reference);
bool is_oauth_credential_reference(const std::string& reference);

ImapSession imap_open(App& app, const MailServerArgs& m);

}  // namespace pelmora::mail
