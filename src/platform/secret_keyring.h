#pragma once
// The Keyring on the freedesktop Secret Service (gnome-keyring, KWallet...)
// through libsecret. Items carry two attributes, "service" and "user".
#include <cstddef>

#include "support/keyring.h"

namespace pelmora {

// Secrets above this size are refused; the store itself has no useful limit,
// this keeps a runaway caller from filling it.
inline constexpr std::size_t kMaxSecretBytes = 1'048'576;

class SecretKeyring : public Keyring {
 public:
  // All three block; calls from different threads run one at a time.
  std::optional<std::string> get(const std::string& service, const std::string& user) override;
  // Throws KeyringError for an empty secret or one over kMaxSecretBytes.
  void set(const std::string& service, const std::string& user, const std::string& secret) override;
  bool remove(const std::string& service, const std::string& user) override;
};

}  // namespace pelmora
