#pragma once
// The system's antimalware scan interface. Only Windows has one; here the engine
// reports itself unavailable, and tests stand in a fake to drive the AMSI step.
#include <string>
#include <string_view>
#include <variant>

namespace pelmora {

// A raw AMSI result: 32,768 and above means detected.
inline constexpr unsigned kAmsiDetectedThreshold = 32768;

struct AmsiResult {
  unsigned value = 0;
};
struct AmsiError {
  std::string text;
};

class AmsiEngine {
 public:
  virtual ~AmsiEngine() = default;
  virtual bool available() = 0;
  virtual std::variant<AmsiResult, AmsiError> scan(std::string_view bytes, const std::string& name) = 0;
};

// The engine of this platform.
AmsiEngine& system_amsi();

}  // namespace pelmora
