/*
 * Builds the strings by which the session pool tells mailboxes and sign-ins apart. The place
 * decides which calls wait for each other; the sign-in adds port, security and a credential
 * digest, and the key adds the reference to that.
 */
#include "commands/session_identity.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <span>

#include "net/mail_error.h"
#include "support/text.h"

namespace pelmora::mail {

namespace {

// The secret itself is not kept beside the session, only what tells two apart. Keyed
// with a random per-process key, so that the digest (in memory, in a core dump) cannot be
// checked against guessed passwords.
const std::array<unsigned char, 32>& digest_key() {
  // Made once, on first use. A throw leaves the static uninitialised, so the next call tries
  // again.
  static const std::array<unsigned char, 32> key = [] {
    std::array<unsigned char, 32> k{};
    if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1)
      throw mail_error(MailErrorCode::tls, "no hay bytes aleatorios para la clave de sesión");
    return k;
  }();
  return key;
}

std::string digest(const Credential& credential) {
  // The prefix gives a password and a token with the same text different digests.
  std::string material = credential.kind == Credential::Kind::password ? "password\n" : "token\n";
  material += credential.text;
  const auto& key = digest_key();
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(material.data()),
       material.size(), sum, &length);
  // Wipes this copy of the secret before its memory is released.
  OPENSSL_cleanse(material.data(), material.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : std::span(sum, length)) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

}  // namespace

std::string session_place(std::string_view protocol, const ServerSettings& server, const std::string& username) {
  std::string place(protocol);
  place += '\0';
  place += ascii_lower(trim_ascii(server.host));
  place += '\0';
  place += username;
  return place;
}

SessionIdentity session_identity(std::string_view protocol, const MailServerArgs& m, const Credential& credential) {
  std::string sign_in(protocol);
  // The host goes in as written, so "Mail.test" and "mail.test" share a place but not a key.
  for (const std::string& part :
       {m.server.host, std::to_string(m.server.port), ascii_lower(m.server.security), m.username, digest(credential)}) {
    // The NUL keeps neighbouring parts apart: "ab" then "c" differs from "a" then "bc".
    sign_in += '\0';
    sign_in += part;
  }
  std::string key = sign_in + '\0' + m.reference;
  return {session_place(protocol, m.server, m.username), std::move(key), m.reference, std::move(sign_in)};
}

}  // namespace pelmora::mail
