/*
 * Turns the account data of a mail command into a signed-in session. imap_open first resolves the
 * stored reference to a secret through the keyring, then hands it to imap_login with the server
 * and user name.
 */
#include "mail/imap_open.h"

#include "mail/imap_syntax.h"
#include "mail/mail_error.h"

namespace pelmora::mail {

namespace {

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
  // Changes ASCII letters only and ignores the locale, so keyring names come out the same on every
  // machine.
  for (char& c : text) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

bool is_oauth_credential_reference(const std::string& reference) {
  return lower(trimmed(reference)).starts_with("oauth:");
}

// Interim: passwords straight from the keyring until the credential layer lands.
ImapCredential imap_credential(App& app, const std::string& reference) {
  std::string ref = trimmed(reference);
  if (ref.empty()) throw mail_error("config", "el buzón no tiene credencial guardada");
  // The keyring entry is in lower case with one "account:" prefix: "Bob" and "account:Bob" both
  // look up "account:bob".
  std::string user = ref.starts_with("account:") ? lower(ref) : "account:" + lower(ref);
  auto secret = app.keyring.get("Pelmora", user);
  if (!secret || secret->empty()) throw mail_error("config", "el llavero no tiene la clave de este buzón");
  return {ImapCredential::Kind::Password, *secret};
}

ImapSession imap_open(App& app, const MailServerArgs& m) {
  // Resolved before connecting, so a missing credential fails without any network traffic.
  ImapCredential credential = imap_credential(app, m.reference);
  return imap_login(m.server, m.username, credential);
}

}  // namespace pelmora::mail
