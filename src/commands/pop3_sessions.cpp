#include "commands/pop3_sessions.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <span>

#include "mail/pop3.h"
#include "support/text.h"

namespace pelmora::mail {

namespace {

void goodbye(Connection& c, bool await) {
  if (await) {
    pop3_quit(c);
    return;
  }
  try {
    write_line(c, "QUIT");
  } catch (const MailError&) {
    // Gone already: the socket closes with the connection.
  }
}

// The secret itself is not kept beside the session, only what tells two apart. Keyed
// with a random per-process key, so that the digest (in memory, in a core dump) cannot be
// checked against guessed passwords.
const std::array<unsigned char, 32>& digest_key() {
  static const std::array<unsigned char, 32> key = [] {
    std::array<unsigned char, 32> k{};
    if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1)
      throw mail_error(MailErrorCode::tls, "no hay bytes aleatorios para la clave de sesión");
    return k;
  }();
  return key;
}

std::string digest(const Credential& credential) {
  std::string material = credential.kind == Credential::Kind::password ? "password\n" : "token\n";
  material += credential.text;
  const auto& key = digest_key();
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(material.data()),
       material.size(), sum, &length);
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

Pop3Sessions::Pop3Sessions() : SessionPool<Connection>(goodbye) {}

std::string pop3_place(const ServerSettings& server, const std::string& username) {
  std::string place = ascii_lower(trim_ascii(server.host));
  place += '\0';
  place += username;
  return place;
}

SessionIdentity pop3_identity(const MailServerArgs& m, const Credential& credential) {
  std::string key = m.server.host;
  for (const std::string& part :
       {std::to_string(m.server.port), ascii_lower(m.server.security), m.username, m.reference, digest(credential)}) {
    key += '\0';
    key += part;
  }
  return {pop3_place(m.server, m.username), std::move(key), m.reference};
}

}  // namespace pelmora::mail
