/*
 * Turns an account's credential reference into a keyring entry, and that entry into the password
 * or access token a mailbox signs in with. Reading, storing and deleting share one name mapping,
 * so they meet at the same entry. Resolving an OAuth reference may also refresh the token and
 * write the new set back under the same reference.
 */
#include "auth/credentials.h"

#include "auth/oauth_tokens.h"
#include "support/text.h"

namespace pelmora::mail {

namespace {

// Never returns, which lets callers go on after their catch block. A failure to open the keyring
// replaces the caller's sentence; other failures are appended to it.
[[noreturn]] void keyring_failed(const KeyringError& e, const std::string& sentence) {
  if (e.opening) throw CredentialError("No se pudo abrir el llavero del sistema: " + std::string(e.what()));
  throw CredentialError(sentence + e.what());
}

}  // namespace

// Trims and lower-cases, so " OAuth:Ana " gives "oauth:ana" and a bare "Ana" gives "account:ana".
// Changing this mapping would leave secrets already stored under the old names unfound.
CredentialEntry credential_entry(const std::string& reference) {
  std::string trimmed = trim_ascii(reference);
  if (trimmed.empty()) throw CredentialError("La cuenta no tiene referencia de credencial.");
  std::string folded = ascii_lower(trimmed);
  std::string user;
  if (trimmed.starts_with("account:")) user = folded;
  else if (folded.starts_with("oauth:") || folded.starts_with("scan:") || folded.starts_with("pgp:")) user = folded;
  else user = "account:" + folded;  // "Account:x" too: the prefix then appears twice
  return {kCredentialService, user};
}

bool is_oauth_reference(const std::string& reference) {
  return ascii_lower(trim_ascii(reference)).starts_with("oauth:");
}

std::optional<std::string> credential_get(Keyring& keyring, const std::string& reference) {
  CredentialEntry entry = credential_entry(reference);
  std::optional<std::string> secret;
  try {
    secret = keyring.get(entry.service, entry.user);
  } catch (const KeyringError& e) {
    keyring_failed(e, "El llavero no pudo contestar: ");
  }
  // A blank secret reads as absent, matching credential_set, which refuses to store one.
  if (secret && secret->empty()) return std::nullopt;
  return secret;
}

void credential_set(Keyring& keyring, const std::string& reference, const std::string& secret) {
  if (secret.empty()) throw CredentialError("La credencial está vacía: no se guarda un secreto en blanco.");
  CredentialEntry entry = credential_entry(reference);
  try {
    keyring.set(entry.service, entry.user, secret);
  } catch (const KeyringError& e) {
    keyring_failed(e, "El llavero rechazó la credencial: ");
  }
}

void credential_delete(Keyring& keyring, const std::string& reference) {
  CredentialEntry entry = credential_entry(reference);
  try {
    // The bool answer is dropped, so only a thrown KeyringError is reported as a failure.
    keyring.remove(entry.service, entry.user);
  } catch (const KeyringError& e) {
    keyring_failed(e, "El llavero no pudo borrar la credencial: ");
  }
}

Credential resolve_credential(Keyring& keyring, const std::string& reference, uint64_t now) {
  if (trim_ascii(reference).empty()) throw mail_error(MailErrorCode::config, "el buzón no tiene credencial guardada");
  // Callers of resolve_credential expect mail errors, so keyring trouble is recast as a config
  // error; an absent secret stays nullopt for each branch to word.
  auto read = [&]() -> std::optional<std::string> {
    try {
      return credential_get(keyring, reference);
    } catch (const CredentialError& e) {
      throw mail_error(MailErrorCode::config, e.what());
    }
  };

  if (!is_oauth_reference(reference)) {
    std::optional<std::string> password = read();
    if (!password) throw mail_error(MailErrorCode::config, "el llavero no tiene la clave de este buzón");
    return {Credential::Kind::password, *password};
  }

  std::optional<std::string> stored = read();
  if (!stored)
    throw mail_error(MailErrorCode::oauth, "el llavero no tiene el token de este buzón: volvé a conectar la cuenta");
  Tokens tokens;
  try {
    tokens = parse_stored_tokens(*stored);
  } catch (const std::exception& e) {
    throw mail_error(MailErrorCode::config, std::string("el token guardado no se pudo leer: ") + e.what());
  }
  // Checked before expiry, so even an unexpired token is refused when it lacks mail access.
  if (auto missing = scope_covers_mail(tokens))
    throw mail_error(MailErrorCode::scope, "el permiso guardado no incluye el acceso al correo (" + *missing +
                                               "): volvé a conectar la cuenta y dejá tildado el permiso del buzón");
  // The margin keeps a token about to lapse from being handed out: with now at 1000, expiry at
  // 1061 is reused and 1060 is refreshed.
  if (tokens.access_token && !tokens.access_token->empty() && tokens.expires_at > now + 60)
    return {Credential::Kind::access_token, *tokens.access_token};

  Provider provider = token_provider(tokens);
  if (!tokens.refresh_token || tokens.refresh_token->empty())
    throw mail_error(MailErrorCode::oauth, "el proveedor no entregó un token de refresco: volvé a conectar la cuenta");
  Tokens fresh = refresh_access_token(tokens, provider_endpoints(provider, tokens.tenant), now);
  try {
    // Stored before use, so the next call finds the fresh tokens; if storing fails, the whole call
    // fails.
    credential_set(keyring, reference, serialize_tokens(fresh));
  } catch (const CredentialError& e) {
    throw mail_error(MailErrorCode::config, e.what());
  }
  if (!fresh.access_token) throw mail_error(MailErrorCode::protocol, "el refresco no devolvió un token de acceso");
  return {Credential::Kind::access_token, *fresh.access_token};
}

}  // namespace pelmora::mail
