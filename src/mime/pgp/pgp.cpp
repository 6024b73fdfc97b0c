/*
 * Keeps public keys as one JSON array in a single keyring entry and checks signed text against
 * them. Adding or removing a key loads the whole list, edits it in memory and writes it all back,
 * stopping before the write if the load fails. A check parses the stored armor again, tries each
 * readable key, and looks at the issuer ids only when none verifies. Keyring and JSON exceptions
 * become returned failure texts inside the load and save functions, so their callers test the
 * result rather than catch.
 */
#include "mime/pgp/pgp.h"

#include <algorithm>

#include "auth/credentials.h"
#include "mime/mime_codec.h"
#include "mime/pgp/openpgp.h"
#include "support/json_fields.h"
#include "support/text.h"

namespace pelmora::mail {

namespace {

// The keyring's own ceiling for one secret.
constexpr size_t kMaxEntryBytes = 1024 * 1024;

// Throws FieldError when the value is not an object; load_stored_keys catches that type around its
// loop, so one bad item fails the whole list.
StoredKey read_stored_key(const Json& value) {
  if (!value.is_object()) throw FieldError(invalid_type(value, "struct StoredKey"));
  StoredKey key;
  key.fingerprint = field_text(value, "fingerprint");
  key.key_id = field_text(value, "keyId");
  key.user = field_text(value, "user");
  key.armor = field_text(value, "armor");
  key.added_at = field_u64(value, "addedAt");
  return key;
}

// The field names must stay equal to those read_stored_key asks for, or saved lists stop loading.
Json write_stored_key(const StoredKey& key) {
  Json j = Json::object();
  j["fingerprint"] = key.fingerprint;
  j["keyId"] = key.key_id;
  j["user"] = key.user;
  j["armor"] = key.armor;
  j["addedAt"] = key.added_at;
  return j;
}

// A user id made only of white space counts as none, so callers can put their own fallback in its
// place.
std::optional<std::string> key_user_id(const openpgp::PublicKey& key) {
  if (!key.user_id || trim_text(lossy_utf8(*key.user_id)).empty()) return std::nullopt;
  return lossy_utf8(*key.user_id);
}

// Used both for a key that verified and for one that merely matches an issuer id, so filled signer
// fields do not by themselves mean a good signature; the state does.
void fill_signer_fields(PgpStatus& status, const openpgp::PublicKey& key) {
  status.signer = key_user_id(key);
  status.key_id = ascii_upper(key.key_id);
  status.fingerprint = ascii_upper(key.fingerprint);
}

// Compares in upper case against the primary id and the subkey ids, because a signature may name
// the subkey that made it. An empty issuer list matches nothing.
bool issuer_matches_key(const openpgp::PublicKey& key, const std::vector<std::string>& issuers) {
  for (const auto& id : issuers) {
    std::string wanted = ascii_upper(id);
    if (wanted == ascii_upper(key.key_id)) return true;
    for (const auto& sub : key.subkey_ids)
      if (wanted == ascii_upper(sub)) return true;
  }
  return false;
}

PgpStatus with_detail(const char* state, std::string detail) {
  PgpStatus s = pgp_status_new(state);
  pgp_status_set_detail(s, std::move(detail));
  return s;
}

}  // namespace

std::variant<std::vector<StoredKey>, std::string> load_stored_keys(Keyring& keyring) {
  std::optional<std::string> entry;
  try {
    entry = credential_get(keyring, kPgpKeysEntry);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  std::vector<StoredKey> keys;
  // A missing or blank entry is an empty list, not a failure, so the first store_key can start
  // from it.
  if (!entry || trim_text(lossy_utf8(*entry)).empty()) return keys;
  const std::string broken = "la lista de claves del llavero está rota: ";
  Json parsed;
  try {
    parsed = Json::parse(*entry);
  } catch (const std::exception& e) {
    return broken + e.what();
  }
  if (!parsed.is_array()) return broken + invalid_type(parsed, "a sequence");
  try {
    for (const Json& item : parsed) keys.push_back(read_stored_key(item));
  } catch (const FieldError& e) {
    return broken + e.what();
  }
  return keys;
}

std::optional<std::string> save_stored_keys(Keyring& keyring, const std::vector<StoredKey>& keys) {
  std::string text;
  try {
    Json list = Json::array();
    for (const auto& key : keys) list.push_back(write_stored_key(key));
    text = list.dump();
  } catch (const std::exception& e) {
    return std::string("no se pudo armar la lista de claves: ") + e.what();
  }
  // Checked before the keyring is touched, so the old entry stays as it was. Exactly 1048576 bytes
  // still pass.
  if (text.size() > kMaxEntryBytes) return std::string("El llavero rechazó la credencial: el secreto pasa de 1 MiB");
  try {
    credential_set(keyring, kPgpKeysEntry, text);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// Leaves out the armor, so a summary cannot be turned back into a StoredKey.
Json serialize_key_summary(const StoredKey& key) {
  Json j = Json::object();
  j["fingerprint"] = json_text(key.fingerprint);
  j["keyId"] = json_text(key.key_id);
  j["user"] = json_text(key.user);
  j["addedAt"] = key.added_at;
  return j;
}

PgpStatus verify_signature(Keyring& keyring, const std::string& armored, const std::optional<std::string>& detached) {
  std::vector<openpgp::PublicKey> keys;
  auto loaded = load_stored_keys(keyring);
  if (auto* stored = std::get_if<std::vector<StoredKey>>(&loaded)) {
    // Entries whose armor does not read are passed over, and the remaining keys are still tried.
    for (const auto& entry : *stored) {
      auto read = openpgp::read_public_key(entry.armor);
      if (auto* key = std::get_if<openpgp::PublicKey>(&read)) keys.push_back(std::move(*key));
    }
  }
  std::vector<std::string> issuers;
  // A blank detached signature counts as none, and the text is then read as a cleartext-signed
  // block.
  bool detached_mode = detached && !trim_text(lossy_utf8(*detached)).empty();
  if (detached_mode) {
    auto read = openpgp::read_signature(*detached);
    if (auto* failure = std::get_if<std::string>(&read))
      return with_detail("invalid", "la firma no se pudo leer: " + *failure);
    for (const auto& key : keys) {
      if (openpgp::verify_detached(key, armored, *detached)) {
        PgpStatus s = with_detail("valid", "el texto coincide con la firma");
        pgp_status_set_method(s, "detached");
        fill_signer_fields(s, key);
        return s;
      }
    }
    // Reached only when no key verified; the ids now decide between "invalid" and "unknown-key".
    issuers = std::get<openpgp::Signature>(read).issuer_ids;
  } else {
    auto read = openpgp::read_cleartext(armored);
    if (auto* failure = std::get_if<std::string>(&read))
      return with_detail("invalid", "el bloque firmado no se pudo leer: " + *failure);
    for (const auto& key : keys) {
      if (openpgp::verify_cleartext(key, armored)) {
        PgpStatus s = with_detail("valid", "el texto coincide con la firma");
        pgp_status_set_method(s, "inline");
        fill_signer_fields(s, key);
        return s;
      }
    }
    issuers = std::get<openpgp::CleartextMessage>(read).issuer_ids;
  }
  // A stored key that the signature names but that did not verify means a mismatch, reported as
  // "invalid" with that key's details. Without this step it would look like a key that was never
  // imported.
  for (const auto& key : keys) {
    if (issuer_matches_key(key, issuers)) {
      PgpStatus s = with_detail("invalid", "el texto no coincide con la firma");
      fill_signer_fields(s, key);
      return s;
    }
  }
  if (!keys.empty()) return with_detail("unknown-key", "la firma es de una clave que no está importada");
  return with_detail("unknown-key", "no hay ninguna clave pública importada");
}

std::variant<StoredKey, std::string> key_to_store(const std::string& armored, uint64_t added_at) {
  // Looks for the marker anywhere in the text and before any parsing, so a block holding a private
  // key is refused even when a public key stands beside it.
  if (ascii_upper(armored).find("BEGIN PGP PRIVATE KEY") != std::string::npos)
    return std::string("Esto es una clave privada: Pelmora sólo guarda claves públicas para verificar.");
  auto read = openpgp::read_public_key(armored);
  if (auto* failure = std::get_if<std::string>(&read)) return "la clave pública no se pudo leer: " + *failure;
  const auto& key = std::get<openpgp::PublicKey>(read);
  StoredKey stored;
  // Upper case here matters: store_key compares fingerprints exactly, and a different case would
  // add a second entry for the same key.
  stored.fingerprint = ascii_upper(key.fingerprint);
  stored.key_id = ascii_upper(key.key_id);
  stored.user = key_user_id(key).value_or("Clave sin nombre");
  stored.armor = trim_text(lossy_utf8(armored));
  stored.added_at = added_at;
  return stored;
}

std::optional<std::string> store_key(Keyring& keyring, const StoredKey& key) {
  auto loaded = load_stored_keys(keyring);
  if (auto* failure = std::get_if<std::string>(&loaded)) return *failure;
  auto keys = std::get<std::vector<StoredKey>>(loaded);
  // Replacing in place keeps the key's position in the list; a new fingerprint goes to the end.
  auto same =
      std::find_if(keys.begin(), keys.end(), [&](const StoredKey& k) { return k.fingerprint == key.fingerprint; });
  if (same != keys.end()) *same = key;
  else keys.push_back(key);
  return save_stored_keys(keyring, keys);
}

std::optional<std::string> forget_key(Keyring& keyring, const std::string& fingerprint) {
  auto loaded = load_stored_keys(keyring);
  if (auto* failure = std::get_if<std::string>(&loaded)) return *failure;
  auto keys = std::get<std::vector<StoredKey>>(loaded);
  // The match is exact, case included. An unknown fingerprint removes nothing, and the unchanged
  // list is still written back without a failure.
  std::erase_if(keys, [&](const StoredKey& k) { return k.fingerprint == fingerprint; });
  return save_stored_keys(keyring, keys);
}

}  // namespace pelmora::mail
