#pragma once
#include <optional>
#include <stdexcept>
#include <string>

namespace pelmora {

// A keyring failure. what() is the store's own text, never the secret; `opening`
// tells that the keyring itself could not be reached.
class KeyringError : public std::runtime_error {
 public:
  KeyringError(bool opening, const std::string& text) : std::runtime_error(text), opening(opening) {}
  bool opening;
};

// The system keyring, addressed by service and user name. Failures throw KeyringError.
class Keyring {
 public:
  virtual ~Keyring() = default;
  virtual std::optional<std::string> get(const std::string& service, const std::string& user) = 0;
  virtual void set(const std::string& service, const std::string& user, const std::string& secret) = 0;
  virtual bool remove(const std::string& service, const std::string& user) = 0;  // false when absent
};

}  // namespace pelmora
