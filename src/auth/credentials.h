#pragma once
// Secrets live in the system keyring, one entry per credential reference:
//   "account:" + address    the mailbox password
//   "oauth:" + provider + ":" + address   the OAuth grant (Tokens JSON)
//   "scan:api"              the online-scan key
//   "pgp:keys"              the imported public keys
// Store failures are whole Spanish sentences, thrown as CommandError.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "mime/export_message.h"
#include "mail/imap/folder_cursor.h"
#include "net/mail_error.h"
#include "net/server_settings.h"

namespace pelmora::mail {

inline constexpr const char* kCredentialService = "Pelmora";

struct CredentialEntry {
  std::string service;  // always "Pelmora"
  std::string user;     // derived from the reference
};

// Trimmed; "account:…" exactly in lower case, or "oauth:", "scan:", "pgp:" in
// any case, keep their text lower-cased; anything else becomes "account:" + it
// lower-cased. A blank reference fails.
CredentialEntry credential_entry(const std::string& reference);
std::optional<std::string> credential_get(Keyring& keyring, const std::string& reference);  // empty reads as none
void credential_set(Keyring& keyring, const std::string& reference, const std::string& secret);
void credential_delete(Keyring& keyring, const std::string& reference);  // none to delete is fine
bool is_oauth_reference(const std::string& reference);

// What a mail command signs in with.
struct Credential {
  enum class Kind { password, access_token };
  Kind kind;
  std::string text;
};

// The password, or an OAuth access token refreshed (and written back at once)
// when there is none or it expires within 60 s of `now`. Throws MailError.
Credential resolve_credential(Keyring& keyring, const std::string& reference, uint64_t now);
// Unix seconds by the App's clock: every protocol and the sign-in judge expiry by it.
uint64_t now_seconds(App& app);
Credential resolve_credential(App& app, const std::string& reference);

Json mail_credential_save(App& app, const std::string& reference, const std::string& secret);
Json mail_credential_has(App& app, const std::string& reference);
Json mail_credential_delete(App& app, const std::string& reference);

}  // namespace pelmora::mail
