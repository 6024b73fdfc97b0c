#pragma once
// Public keys kept in the keyring entry "pgp:keys" and the signature checks.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mime/message_types.h"
#include "mime/pgp_status.h"
#include "support/json.h"
#include "support/keyring.h"

namespace pelmora::mail {

struct StoredKey {
  std::string fingerprint;
  std::string key_id;
  std::string user;
  std::string armor;
  uint64_t added_at = 0;
};

// The credential-store reference of the key list.
inline constexpr const char* kPgpKeysEntry = "pgp:keys";

// The stored list, or the failure text.
std::variant<std::vector<StoredKey>, std::string> load_stored_keys(Keyring& keyring);
// Nothing, or the failure text; the stored list is unchanged after a failure.
std::optional<std::string> save_stored_keys(Keyring& keyring, const std::vector<StoredKey>& keys);
Json serialize_key_summary(const StoredKey& key);

// The parser's first word on a detached signature part.
PgpStatus detached_signature_status(const std::string& signature);
// The check of `armored` (and a detached signature, when one is given) against the stored keys.
PgpStatus verify_signature(Keyring& keyring, const std::string& armored, const std::optional<std::string>& detached);

// A public key as the list keeps it, or the failure text (a private key, an unreadable one).
std::variant<StoredKey, std::string> key_to_store(const std::string& armored, uint64_t added_at);
// Adds the key (or replaces the one with its fingerprint); nothing, or the failure text.
std::optional<std::string> store_key(Keyring& keyring, const StoredKey& key);
std::optional<std::string> forget_key(Keyring& keyring, const std::string& fingerprint);

}  // namespace pelmora::mail
