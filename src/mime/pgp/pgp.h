#pragma once
// Public keys kept in the keyring entry "pgp:keys" and the signature checks.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app.h"
#include "mime/message_types.h"
#include "mime/pgp_status.h"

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
std::variant<std::vector<StoredKey>, std::string> load_stored_keys(App& app);
// Nothing, or the failure text; the stored list is unchanged after a failure.
std::optional<std::string> save_stored_keys(App& app, const std::vector<StoredKey>& keys);
Json serialize_key_summary(const StoredKey& key);

// The parser's first word on a detached signature part.
PgpStatus detached_signature_status(const std::string& signature);
// The check of `armored` (and a detached signature, when one is given) against the stored keys.
PgpStatus verify_signature(App& app, const std::string& armored, const std::optional<std::string>& detached);

Json pgp_keys(App& app);
Json pgp_key_import(App& app, const std::string& armored);
Json pgp_key_forget(App& app, const std::string& fingerprint);
Json pgp_verify(App& app, const std::string& armored, const std::optional<std::string>& detached);

}  // namespace pelmora::mail
