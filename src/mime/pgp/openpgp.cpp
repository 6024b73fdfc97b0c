/*
 * Reads armored OpenPGP keys, cleartext messages and detached signatures through RNP, and checks
 * signatures against one given key. Every public function builds its own RNP context, so no keys
 * carry over from one call to the next. The readers return a parsed value or a failure text, and
 * the two reading signatures load no key, so their success says nothing about validity. The
 * verifiers import the key text kept by `read_public_key`, execute the operation and then look at
 * the status of its signatures.
 */
#include "mime/pgp/openpgp.h"

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <memory>

#include "support/json.h"

namespace pelmora::mail::openpgp {

namespace {

// These deleters tie each RNP handle to a `unique_ptr`, so early returns release it. Locals are
// destroyed in reverse order, so declare the context first and whatever depends on it later.
struct FfiDeleter {
  void operator()(rnp_ffi_st* f) const { rnp_ffi_destroy(f); }
};
struct InputDeleter {
  void operator()(rnp_input_st* i) const { rnp_input_destroy(i); }
};
struct OutputDeleter {
  void operator()(rnp_output_st* o) const { rnp_output_destroy(o); }
};
struct VerifyDeleter {
  void operator()(rnp_op_verify_st* v) const { rnp_op_verify_destroy(v); }
};
struct KeyDeleter {
  void operator()(rnp_key_handle_st* k) const { rnp_key_handle_destroy(k); }
};
using Ffi = std::unique_ptr<rnp_ffi_st, FfiDeleter>;
using Input = std::unique_ptr<rnp_input_st, InputDeleter>;
using Output = std::unique_ptr<rnp_output_st, OutputDeleter>;
using Verify = std::unique_ptr<rnp_op_verify_st, VerifyDeleter>;
using Key = std::unique_ptr<rnp_key_handle_st, KeyDeleter>;

std::string describe(rnp_result_t code) { return rnp_result_to_string(code); }

// Takes ownership of a string allocated by RNP: copies it, then frees it with RNP's own function.
// Null gives an empty string.
std::string take_buffer(char* text) {
  std::string out = text ? text : "";
  rnp_buffer_destroy(text);
  return out;
}

Ffi make_ffi() {
  rnp_ffi_t f = nullptr;
  if (rnp_ffi_create(&f, "GPG", "GPG") != RNP_SUCCESS) return nullptr;
  return Ffi(f);
}

Input input_of(std::string_view bytes) {
  rnp_input_t in = nullptr;
  // An empty buffer is still a valid (empty) input; RNP wants a non-null pointer.
  static const uint8_t empty = 0;
  const uint8_t* data = bytes.empty() ? &empty : reinterpret_cast<const uint8_t*>(bytes.data());
  // The last argument asks RNP to copy the bytes, so the input does not depend on the caller's
  // view staying alive.
  if (rnp_input_from_memory(&in, data, bytes.size(), true) != RNP_SUCCESS) return nullptr;
  return Input(in);
}

// Asks RNP what kind of data the bytes hold. Failures give "unknown", which matches none of the
// kinds the callers compare with, so they reject the block. It uses an input of its own, leaving
// the caller's unread.
std::string guess(std::string_view bytes) {
  Input in = input_of(bytes);
  if (!in) return "unknown";
  char* contents = nullptr;
  if (rnp_guess_contents(in.get(), &contents) != RNP_SUCCESS) return "unknown";
  return take_buffer(contents);
}

// Runs one of RNP's string getters on a key; a failed getter gives an empty string.
std::string key_text(rnp_key_handle_t key, rnp_result_t (*getter)(rnp_key_handle_t, char**)) {
  char* text = nullptr;
  if (getter(key, &text) != RNP_SUCCESS) return {};
  return take_buffer(text);
}

// Imports public key packets into `ffi`; the failure text when nothing usable came in.
std::optional<std::string> import_key(rnp_ffi_t ffi, std::string_view armored, Key& primary) {
  Input in = input_of(armored);
  if (!in) return "no se pudo leer la entrada";
  char* results = nullptr;
  // The single flag makes RNP import one key with its subkeys per call, so further keys in the
  // same block are not loaded.
  rnp_result_t rc = rnp_import_keys(ffi, in.get(), RNP_LOAD_SAVE_PUBLIC_KEYS | RNP_LOAD_SAVE_SINGLE, &results);
  // Taken before the result code is tested, so the buffer is freed on the failure path too.
  std::string listing = take_buffer(results);
  if (rc != RNP_SUCCESS) return describe(rc);
  // Exceptions are off: malformed JSON gives a value that is not an object, which falls through to
  // the failure text at the end.
  Json parsed = Json::parse(listing, nullptr, false);
  if (parsed.is_object() && parsed.contains("keys") && parsed["keys"].is_array()) {
    for (const Json& entry : parsed["keys"]) {
      if (!entry.is_object() || !entry.contains("fingerprint") || !entry["fingerprint"].is_string()) continue;
      rnp_key_handle_t key = nullptr;
      std::string fpr = entry["fingerprint"].get<std::string>();
      if (rnp_locate_key(ffi, "fingerprint", fpr.c_str(), &key) != RNP_SUCCESS || !key) continue;
      // Owned from here, so a handle that turns out to be a subkey is freed before the next entry.
      // If the listing names a subkey and then the primary, the first pass drops its handle and
      // the second moves its own to the caller.
      Key owned(key);
      bool is_primary = false;
      if (rnp_key_is_primary(key, &is_primary) == RNP_SUCCESS && is_primary) {
        primary = std::move(owned);
        return std::nullopt;
      }
    }
  }
  return "el bloque no tiene una clave primaria";
}

// Collects the key ids that the signatures name as their issuer, valid or not. One signature can
// add its id twice, from the key id field and from the fingerprint; duplicates are kept.
std::vector<std::string> issuer_ids(rnp_op_verify_t op) {
  std::vector<std::string> ids;
  size_t count = 0;
  if (rnp_op_verify_get_signature_count(op, &count) != RNP_SUCCESS) return ids;
  for (size_t i = 0; i < count; ++i) {
    rnp_op_verify_signature_t sig = nullptr;
    if (rnp_op_verify_get_signature_at(op, i, &sig) != RNP_SUCCESS) continue;
    rnp_signature_handle_t handle = nullptr;
    if (rnp_op_verify_signature_get_handle(sig, &handle) != RNP_SUCCESS || !handle) continue;
    char* text = nullptr;
    if (rnp_signature_get_keyid(handle, &text) == RNP_SUCCESS && text) ids.push_back(take_buffer(text));
    // The old pointer was already freed by `take_buffer`, so it is cleared before being reused as
    // an output.
    text = nullptr;
    // Fingerprints are hex text: of 40 characters, dropping 24 leaves the last 16, which is an
    // 8-byte key id. Other lengths than 40 and 64 add nothing.
    if (rnp_signature_get_key_fprint(handle, &text) == RNP_SUCCESS && text) {
      std::string fpr = take_buffer(text);
      // A v4 fingerprint ends with the key id; v5/v6 ids are its first 8 bytes.
      if (fpr.size() == 40) ids.push_back(fpr.substr(24));
      else if (fpr.size() == 64) ids.push_back(fpr.substr(0, 16));
    }
    // The signature handle is a separate allocation that has no deleter here, so every path past
    // the null check must reach this call.
    rnp_signature_handle_destroy(handle);
  }
  return ids;
}

size_t signature_count(rnp_op_verify_t op) {
  size_t count = 0;
  if (rnp_op_verify_get_signature_count(op, &count) != RNP_SUCCESS) return 0;
  return count;
}

// One good signature is enough: with statuses bad, then good, the second pass returns true. An
// expired signature or one by a key not loaded has another status and does not count, and no
// signatures gives false.
bool any_valid(rnp_op_verify_t op) {
  size_t count = signature_count(op);
  for (size_t i = 0; i < count; ++i) {
    rnp_op_verify_signature_t sig = nullptr;
    if (rnp_op_verify_get_signature_at(op, i, &sig) != RNP_SUCCESS) continue;
    if (rnp_op_verify_signature_get_status(sig) == RNP_SUCCESS) return true;
  }
  return false;
}

bool contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

}  // namespace

Read<PublicKey> read_public_key(std::string_view armored) {
  // The armor line is required first because RNP's guess also recognises binary key packets.
  if (!contains(armored, "-----BEGIN PGP PUBLIC KEY BLOCK-----"))
    return std::string("no hay un bloque armado de clave pública");
  if (guess(armored) != "public key") return std::string("el bloque armado no es una clave pública");
  Ffi ffi = make_ffi();
  if (!ffi) return std::string("no se pudo iniciar OpenPGP");
  Key primary;
  if (auto failure = import_key(ffi.get(), armored, primary)) return *failure;
  PublicKey key;
  key.fingerprint = key_text(primary.get(), rnp_key_get_fprint);
  key.key_id = key_text(primary.get(), rnp_key_get_keyid);
  size_t uids = 0;
  // The first user id stands for the key; a key without one leaves `user_id` as it was
  // constructed.
  if (rnp_key_get_uid_count(primary.get(), &uids) == RNP_SUCCESS && uids > 0) {
    char* uid = nullptr;
    if (rnp_key_get_uid_at(primary.get(), 0, &uid) == RNP_SUCCESS) key.user_id = take_buffer(uid);
  }
  size_t subkeys = 0;
  if (rnp_key_get_subkey_count(primary.get(), &subkeys) == RNP_SUCCESS) {
    for (size_t i = 0; i < subkeys; ++i) {
      rnp_key_handle_t sub = nullptr;
      if (rnp_key_get_subkey_at(primary.get(), i, &sub) != RNP_SUCCESS || !sub) continue;
      Key owned(sub);
      key.subkey_ids.push_back(key_text(sub, rnp_key_get_keyid));
    }
  }
  // Keeps the whole armored text as given, not bare packets; the verifiers import it again into
  // their own contexts.
  key.packets = std::string(armored);
  return key;
}

Read<CleartextMessage> read_cleartext(std::string_view armored) {
  if (!contains(armored, "-----BEGIN PGP SIGNED MESSAGE-----") || guess(armored) != "cleartext")
    return std::string("no es un mensaje firmado en claro");
  Ffi ffi = make_ffi();
  if (!ffi) return std::string("no se pudo iniciar OpenPGP");
  Input in = input_of(armored);
  rnp_output_t out_raw = nullptr;
  // The test order matters: no output is created when the input failed, so there is nothing to
  // free on that path. A limit of 0 leaves the memory output unbounded.
  if (!in || rnp_output_to_memory(&out_raw, 0) != RNP_SUCCESS) return std::string("no se pudo leer la entrada");
  Output out(out_raw);
  rnp_op_verify_t op_raw = nullptr;
  if (rnp_result_t rc = rnp_op_verify_create(&op_raw, ffi.get(), in.get(), out.get()); rc != RNP_SUCCESS)
    return describe(rc);
  // Declared after the context, input and output it uses, so it is destroyed before them.
  Verify op(op_raw);
  // With no key loaded, the signer cannot be found and an error here is expected. The signature
  // count decides instead: one signature and an error still goes on, while none returns a failure
  // text, even if execution succeeded.
  rnp_result_t rc = rnp_op_verify_execute(op.get());
  if (signature_count(op.get()) == 0)
    return describe(rc == RNP_SUCCESS ? static_cast<rnp_result_t>(RNP_ERROR_NO_SIGNATURES_FOUND) : rc);
  uint8_t* buf = nullptr;
  size_t len = 0;
  CleartextMessage message;
  // Passing false leaves the buffer owned by `out`, so the text is copied and the buffer must not
  // be freed here.
  if (rnp_output_memory_get_buf(out.get(), &buf, &len, false) == RNP_SUCCESS && buf)
    message.signed_text.assign(reinterpret_cast<const char*>(buf), len);
  message.issuer_ids = issuer_ids(op.get());
  return message;
}

Read<Signature> read_signature(std::string_view armored) {
  if (guess(armored) != "signature") return std::string("el bloque armado no es una firma");
  Ffi ffi = make_ffi();
  if (!ffi) return std::string("no se pudo iniciar OpenPGP");
  // Only whether the signature reads matters here; the data it covers is not checked.
  Input data = input_of(" ");
  Input sig = input_of(armored);
  if (!data || !sig) return std::string("no se pudo leer la entrada");
  rnp_op_verify_t op_raw = nullptr;
  if (rnp_result_t rc = rnp_op_verify_detached_create(&op_raw, ffi.get(), data.get(), sig.get()); rc != RNP_SUCCESS)
    return describe(rc);
  Verify op(op_raw);
  rnp_result_t rc = rnp_op_verify_execute(op.get());
  // As in `read_cleartext`, a signature that was parsed counts as read whatever its check gave.
  if (signature_count(op.get()) == 0)
    return describe(rc == RNP_SUCCESS ? static_cast<rnp_result_t>(RNP_ERROR_NO_SIGNATURES_FOUND) : rc);
  return Signature{issuer_ids(op.get())};
}

bool verify_cleartext(const PublicKey& key, std::string_view armored) {
  Ffi ffi = make_ffi();
  Key primary;
  // `import_key` returns a text on failure, so a set optional means false. The context is tested
  // first because the import needs it.
  if (!ffi || import_key(ffi.get(), key.packets, primary)) return false;
  Input in = input_of(armored);
  rnp_output_t out_raw = nullptr;
  // The verdict is all that is wanted, so the signed text goes to a null output.
  if (!in || rnp_output_to_null(&out_raw) != RNP_SUCCESS) return false;
  Output out(out_raw);
  rnp_op_verify_t op_raw = nullptr;
  if (rnp_op_verify_create(&op_raw, ffi.get(), in.get(), out.get()) != RNP_SUCCESS) return false;
  Verify op(op_raw);
  // Statuses are filled in by this call, so it must precede `any_valid`. Its own result is not
  // used, since the verdict comes from the individual signatures.
  rnp_op_verify_execute(op.get());
  return any_valid(op.get());
}

// Checks a signature held apart from its data. `data` is checked as passed, so the caller must
// supply the content as it was signed; empty data is accepted as an input.
bool verify_detached(const PublicKey& key, std::string_view data, std::string_view signature) {
  Ffi ffi = make_ffi();
  Key primary;
  if (!ffi || import_key(ffi.get(), key.packets, primary)) return false;
  Input data_in = input_of(data);
  Input sig_in = input_of(signature);
  if (!data_in || !sig_in) return false;
  rnp_op_verify_t op_raw = nullptr;
  // The data input comes before the signature input; both have the same type, so the compiler
  // would not notice a swap.
  if (rnp_op_verify_detached_create(&op_raw, ffi.get(), data_in.get(), sig_in.get()) != RNP_SUCCESS) return false;
  Verify op(op_raw);
  rnp_op_verify_execute(op.get());
  return any_valid(op.get());
}

}  // namespace pelmora::mail::openpgp
