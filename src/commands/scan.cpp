/*
 * Runs the attachment scan commands with services gathered anew for each call: AMSI, the clamd
 * port and the keyring. The API key commands all use one fixed keyring reference, so saving,
 * checking and deleting act on the same entry.
 */
#include "commands/scan.h"

#include "auth/credentials.h"
#include "scan/scan.h"
#include "scan/scan_clamd.h"

namespace pelmora {

namespace {

ScanServices system_services(App& app) { return {system_amsi(), kClamdPort, app.keyring}; }

}  // namespace

Json scan_engines(App& app) {
  ScanEngines engines = detect_engines(system_services(app));
  Json j = Json::object();
  j["amsi"] = engines.amsi;
  j["clamav"] = engines.clamav;
  return j;
}

Json scan_attachment(App& app, const std::string& name, const std::string& data, bool remote,
                     const std::optional<std::string>& api_url) {
  return to_json(scan_bytes(system_services(app), name, data, remote, api_url));
}

Json scan_api_key_save(App& app, const std::string& secret) {
  mail::credential_set(app.keyring, kScanApiReference, secret);
  return nullptr;
}

// Tells the page only whether a key is stored, not the key itself.
Json scan_api_key_has(App& app) { return mail::credential_get(app.keyring, kScanApiReference).has_value(); }

Json scan_api_key_delete(App& app) {
  mail::credential_delete(app.keyring, kScanApiReference);
  return nullptr;
}

}  // namespace pelmora
