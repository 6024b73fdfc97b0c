#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "scan/scan_amsi.h"
#include "scan/scan_reputation.h"

namespace pelmora {

Json scan_engines(App& app);
Json scan_attachment(App& app, const std::string& name, const std::string& data, bool remote, const std::optional<std::string>& api_url);
Json scan_api_key_save(App& app, const std::string& secret);
Json scan_api_key_has(App& app);
Json scan_api_key_delete(App& app);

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

// The verdict for one attachment; throws CommandError for the three input refusals.
ScanVerdict scan_bytes(const ScanServices& services, const std::string& name, const std::string& data_base64,
                       bool remote, const std::optional<std::string>& api_url);

}  // namespace pelmora
