/*
 * Checks Ed25519 signatures with OpenSSL and builds the text that a release's signature covers. A
 * release check first hashes the package into that statement, then verifies the signature over the
 * statement, not over the package itself. Trouble with the key or with OpenSSL's setup throws; a
 * signature that does not fit answers false.
 */
#include "update/signature.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "support/base64.h"
#include "update/update_error.h"

namespace pelmora::update {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Undecodable text becomes empty, which then fails the caller's length check (32 for the key, 64
// for the signature).
std::string decoded_or_empty(std::string_view text) {
  try {
    return base64::decode(text);
  } catch (const base64::Base64Error&) {
    return {};
  }
}

}  // namespace

bool signature_matches(std::string_view public_key, std::string_view bytes, std::string_view signature) {
  if (public_key.empty())
    throw UpdateError("updates are not configured in this build: it carries no key to check packages with");
  const std::string key_bytes = decoded_or_empty(public_key);
  if (key_bytes.size() != 32) throw UpdateError("the built-in update key is not an Ed25519 key");
  const std::string sig = decoded_or_empty(signature);
  if (sig.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key_bytes.data()), key_bytes.size()));
  if (!key) throw UpdateError("the built-in update key is not an Ed25519 key");
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so the digest argument must stay null and the message goes in
  // with one EVP_DigestVerify call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    throw UpdateError("the package signature could not be checked");
  }
  // The result may be negative on an error, so only 1 counts as a match; a plain truth test would
  // accept errors.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

std::string release_statement(std::string_view version, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw UpdateError("the package signature could not be checked");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string statement = "pelmora-release\nversion ";
  statement += version;
  statement += "\nsha256 ";
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: byte 0xaf gives "af".
    statement += kHex[digest[i] >> 4];
    statement += kHex[digest[i] & 0xf];
  }
  // The closing line break is part of the signed text; dropping it would invalidate existing
  // signatures.
  statement += '\n';
  return statement;
}

bool release_signature_matches(std::string_view public_key, std::string_view version, std::string_view bytes,
                               std::string_view signature) {
  return signature_matches(public_key, release_statement(version, bytes), signature);
}

}  // namespace pelmora::update
