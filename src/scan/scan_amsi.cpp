#include "scan/scan_amsi.h"

namespace pelmora {

namespace {

// No antimalware scan interface exists on Linux.
class UnavailableAmsi : public AmsiEngine {
 public:
  bool available() override { return false; }
  std::variant<AmsiResult, AmsiError> scan(std::string_view, const std::string&) override {
    return AmsiError{"amsi no está disponible"};
  }
};

}  // namespace

AmsiEngine& system_amsi() {
  static UnavailableAmsi engine;
  return engine;
}

}  // namespace pelmora
