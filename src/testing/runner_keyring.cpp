// The one place that picks the runner's keyring: the real Secret Service keyring as
// soon as the build has it, otherwise one that says it is missing.
#include "app/command_error.h"
#include "testing/headless.h"

#if __has_include("platform/secret_keyring.h")
#include "platform/secret_keyring.h"
#define PELMORA_HAS_SECRET_KEYRING 1
#endif

namespace pelmora::testing {

#ifdef PELMORA_HAS_SECRET_KEYRING

std::unique_ptr<Keyring> make_runner_keyring() { return std::make_unique<SecretKeyring>(); }

#else

namespace {
class MissingKeyring : public Keyring {
 public:
  std::optional<std::string> get(const std::string&, const std::string&) override { fail(); }
  void set(const std::string&, const std::string&, const std::string&) override { fail(); }
  bool remove(const std::string&, const std::string&) override { fail(); }

 private:
  [[noreturn]] static void fail() {
    throw CommandError("el llavero del sistema no está disponible en esta compilación");
  }
};
}  // namespace

std::unique_ptr<Keyring> make_runner_keyring() { return std::make_unique<MissingKeyring>(); }

#endif

}  // namespace pelmora::testing
