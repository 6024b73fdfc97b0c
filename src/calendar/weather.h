#pragma once
// The forecast request: one HTTPS GET to MET Norway's Locationforecast, answered as its JSON text.
#include <string>

#include "net/server_settings.h"

namespace pelmora {

inline constexpr std::size_t kForecastBodyCap = 2'097'152;

// "GET /weatherapi/...?lat=..&lon=.. HTTP/1.1" with its headers, for a host.
std::string forecast_request(double lat, double lon, const std::string& host);

std::string fetch_forecast(double lat, double lon);

#ifdef PELMORA_TESTING
// Points the request at a loopback server; an empty host restores the real one.
void set_forecast_endpoint_for_tests(const mail::ServerSettings& server);
#endif

}  // namespace pelmora
