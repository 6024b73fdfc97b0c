/*
 * Lists, imports and removes PGP keys in the app's keyring and checks signatures against it. The
 * key commands turn a returned failure text into a CommandError, while verification returns its
 * outcome as a status.
 */
#include "commands/pgp.h"

#include "app/command_error.h"
#include "mime/pgp/pgp.h"

namespace pelmora::mail {

Json pgp_keys(App& app) {
  auto loaded = load_stored_keys(app.keyring);
  // The result holds either an error text or the keys, and std::get below would throw on the wrong
  // one.
  if (auto* failure = std::get_if<std::string>(&loaded)) throw CommandError(*failure);
  Json list = Json::array();
  for (const auto& key : std::get<std::vector<StoredKey>>(loaded)) list.push_back(serialize_key_summary(key));
  return list;
}

Json pgp_key_import(App& app, const std::string& armored) {
  const int64_t now = app.clock.now_ms();
  auto made = key_to_store(armored, now > 0 ? static_cast<uint64_t>(now) : 0);
  if (auto* failure = std::get_if<std::string>(&made)) throw CommandError(*failure);
  const StoredKey& stored = std::get<StoredKey>(made);
  // Here a set result means failure; the summary is returned only once the key is stored.
  if (auto failure = store_key(app.keyring, stored)) throw CommandError(*failure);
  return serialize_key_summary(stored);
}

Json pgp_key_forget(App& app, const std::string& fingerprint) {
  if (auto failure = forget_key(app.keyring, fingerprint)) throw CommandError(*failure);
  return nullptr;
}

Json pgp_verify(App& app, const std::string& armored, const std::optional<std::string>& detached) {
  return serialize_pgp_status(verify_signature(app.keyring, armored, detached));
}

}  // namespace pelmora::mail
