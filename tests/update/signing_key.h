#pragma once
// An Ed25519 key pair made for one test, signing the way a release is signed.
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/base64.h"
#include "update/signature.h"

namespace pelmora::testing {

class SigningKey {
 public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~SigningKey() { EVP_PKEY_free(key_); }
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  std::string public_key() const {
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &size);
    return base64::encode(std::string_view(reinterpret_cast<const char*>(raw), size));
  }

  // A release's signature: over its version and its package's bytes.
  std::string sign_release(std::string_view version, std::string_view package) const {
    return sign(update::release_statement(version, package));
  }

  std::string sign(std::string_view bytes) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    std::size_t size = sizeof sig;
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx.get(), sig, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return base64::encode(std::string_view(reinterpret_cast<const char*>(sig), size));
  }

 private:
  EVP_PKEY* key_;
};

}  // namespace pelmora::testing
