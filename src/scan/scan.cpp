/*
 * Decodes an attachment and gives it to the first engine that can judge it. AMSI comes first, then
 * clamd, and the online lookup is reached only when neither local engine is present. Unusable
 * input throws ScanError, while engine failures become an "unknown" verdict with a detail text.
 */
#include "scan/scan.h"

#include "scan/scan_clamd.h"
#include "support/base64.h"
#include "support/text.h"

namespace pelmora {

namespace {

ScanVerdict from_clamd(const ClamdOutcome& outcome, const std::optional<std::string>& earlier_error) {
  if (std::holds_alternative<ClamdClean>(outcome)) return {"clean", "clamav", std::nullopt, std::nullopt};
  if (const ClamdThreat* threat = std::get_if<ClamdThreat>(&outcome))
    return {"threat", "clamav", threat->name, std::nullopt};
  std::string error = std::get<ClamdError>(outcome).text;
  // Keeps both reasons when AMSI failed first: "a" and then "b" become "a; b".
  return {"unknown", "none", std::nullopt, earlier_error ? *earlier_error + "; " + error : error};
}

}  // namespace

ScanEngines detect_engines(const ScanServices& services) {
  // The clamd check opens a real connection, so each call may wait for its time-out.
  return {services.amsi.available(), clamd_listening(services.clamd_port)};
}

ScanVerdict scan_bytes(const ScanServices& services, const std::string& name, const std::string& data_base64,
                       bool remote, const std::optional<std::string>& api_url) {
  std::string bytes;
  try {
    bytes = base64::decode(data_base64);
  } catch (const base64::Base64Error& e) {
    throw ScanError(std::string("el adjunto no llegó como base64: ") + e.what());
  }
  if (bytes.empty()) throw ScanError("el adjunto no tiene bytes que revisar");
  // Exactly 33,554,432 bytes still passes.
  if (bytes.size() > kScanMaxBytes) throw ScanError("el adjunto pasa el tope de 32 MB y no se revisa a medias");

  ScanEngines engines = detect_engines(services);
  if (engines.amsi) {
    auto result = services.amsi.scan(bytes, name);
    if (const AmsiResult* r = std::get_if<AmsiResult>(&result)) {
      // A value of 32768 is a threat and 32767 is clean. Either way the answer is final and clamd
      // is not asked.
      if (r->value >= kAmsiDetectedThreshold)
        return {"threat", "amsi", "AMSI: " + std::to_string(r->value), std::nullopt};
      return {"clean", "amsi", std::nullopt, std::nullopt};
    }
    const std::string amsi_error = std::get<AmsiError>(result).text;
    // clamd is a fallback for an AMSI error only. If it fails too, the verdict is "unknown"; the
    // online lookup is not tried.
    if (engines.clamav) return from_clamd(clamd_scan(bytes, services.clamd_port), amsi_error);
    return {"unknown", "none", std::nullopt, amsi_error};
  }
  if (engines.clamav) return from_clamd(clamd_scan(bytes, services.clamd_port), std::nullopt);
  // Needs both the caller's remote flag and a URL that is not blank.
  if (remote && api_url && !trim_ascii(*api_url).empty()) return scan_api_lookup(bytes, *api_url, services.keyring);
  return {"unknown", "none", std::nullopt, "no hay motor local y la API externa está apagada"};
}

}  // namespace pelmora
