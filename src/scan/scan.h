#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/scan_amsi.h"
#include "scan/scan_reputation.h"
#include "support/failure.h"
#include "support/keyring.h"

namespace pelmora {

// An attachment the scan refuses before any engine sees it.
class ScanError : public Failure {
 public:
  explicit ScanError(const std::string& text) : Failure(text) {}
};

// The keyring reference of the online service's key.
inline constexpr const char* kScanApiReference = "scan:api";

inline constexpr std::size_t kScanMaxBytes = 33'554'432;

// What one scan reaches: the AMSI engine, the daemon's port and the keyring.
struct ScanServices {
  AmsiEngine& amsi;
  uint16_t clamd_port;
  Keyring& keyring;
};

struct ScanEngines {
  bool amsi = false;
  bool clamav = false;
};
ScanEngines detect_engines(const ScanServices& services);

// The verdict for one attachment; throws ScanError for the three input refusals.
ScanVerdict scan_bytes(const ScanServices& services, const std::string& name, const std::string& data_base64,
                       bool remote, const std::optional<std::string>& api_url);

}  // namespace pelmora
