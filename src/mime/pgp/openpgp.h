#pragma once
// The OpenPGP work done through RNP: reading keys and signatures, and the check
// itself. Failures come back as RNP's own description, which callers quote.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmora::mail::openpgp {

struct PublicKey {
  std::string fingerprint;             // primary key, upper-case hex
  std::string key_id;                  // primary key, 16 upper-case hex digits
  std::optional<std::string> user_id;  // the first user id
  std::vector<std::string> subkey_ids;
  std::string packets;  // what was read, for later checks
};

struct CleartextMessage {
  std::string signed_text;  // dash-escaping undone
  std::vector<std::string> issuer_ids;
};

struct Signature {
  std::vector<std::string> issuer_ids;
};

template <typename T>
using Read = std::variant<T, std::string>;  // the value, or the failure description

Read<PublicKey> read_public_key(std::string_view armored);
Read<CleartextMessage> read_cleartext(std::string_view armored);
Read<Signature> read_signature(std::string_view armored);

// True when the key (its primary or the issuer subkey) verifies a signature.
bool verify_cleartext(const PublicKey& key, std::string_view armored);
bool verify_detached(const PublicKey& key, std::string_view data, std::string_view signature);

}  // namespace pelmora::mail::openpgp
