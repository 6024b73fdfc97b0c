#pragma once
// Secrets live in the system keyring, one entry per credential reference:
//   "account:" + address    the mailbox password
//   "oauth:" + provider + ":" + address   the OAuth grant (Tokens JSON)
//   "scan:api"              the online-scan key
//   "pgp:keys"              the imported public keys
// Store failures are whole Spanish sentences, thrown as CredentialError.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/mail_error.h"
#include "net/server_settings.h"
#include "support/failure.h"
#include "support/keyring.h"

namespace pelmora::mail {

class CredentialError : public Failure {
 public:
  explicit CredentialError(const std::string& text) : Failure(text) {}
};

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
}  // namespace pelmora::mail
