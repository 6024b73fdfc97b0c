/*
 * Asks MET Norway for the forecast at one point and returns the body as text. fetch_forecast
 * checks the coordinates, picks the server, sends what forecast_request built and reads head and
 * body over one connection. Bad coordinates, a MailError, a status line without 200 and a blank
 * body all end as Failure.
 */
#include "calendar/weather.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "net/connection.h"
#include "net/http_response.h"
#include "support/failure.h"
#include "support/utf8.h"

namespace pelmora {

namespace {

const mail::ServerSettings kForecastService{"api.met.no", 443, "tls"};

#ifdef PELMORA_TESTING
std::mutex g_endpoint_mutex;
mail::ServerSettings g_test_endpoint;
#endif

// Returns a copy, so in test builds the lock is released before any network work begins.
mail::ServerSettings forecast_endpoint() {
#ifdef PELMORA_TESTING
  std::lock_guard lock(g_endpoint_mutex);
  if (!g_test_endpoint.host.empty()) return g_test_endpoint;
#endif
  return kForecastService;
}

std::string four_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// "HTTP/1.1 404 Not Found" gives "404"; a line with fewer than two words gives "?".
std::string second_word(const std::string& line) {
  std::istringstream words(line);
  std::string first, second;
  words >> first >> second;
  return second.empty() ? "?" : second;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::string forecast_request(double lat, double lon, const std::string& host) {
  return "GET /weatherapi/locationforecast/2.0/complete?lat=" + four_decimals(lat) + "&lon=" + four_decimals(lon) +
         " HTTP/1.1\r\nHost: " + host +
         "\r\nUser-Agent: Pelmora/0.1 (https://pelmora.app; soporte@pelmora.app)\r\n"
         "Accept: application/json\r\nConnection: close\r\n\r\n";
}

std::string fetch_forecast(double lat, double lon) {
  // Written as a negated <= so that NaN, for which the comparison is false, is refused too; 90 and
  // 180 themselves pass.
  if (!(std::fabs(lat) <= 90.0) || !(std::fabs(lon) <= 180.0)) {
    throw Failure("la ubicación elegida no tiene coordenadas válidas");
  }
  mail::ServerSettings server = forecast_endpoint();
  std::string body;
  std::string status_line;
  try {
    mail::Connection connection = mail::connect_server(server);
    mail::send_all(connection, forecast_request(lat, lon, server.host));
    mail::HttpHead head = mail::read_http_head(connection);
    // The status is judged only after the body is read, so a body that fails to arrive is reported
    // ahead of a status other than 200.
    status_line = head.status_line;
    body = mail::read_http_body(connection, head, kForecastBodyCap);
  } catch (const mail::MailError& e) {
    throw Failure(e.detail);
  }
  if (status_line.find(" 200") == std::string::npos) throw Failure("MET Norway contestó " + second_word(status_line));
  if (blank(body)) throw Failure("MET Norway contestó sin datos");
  return utf8::repair(body);
}

#ifdef PELMORA_TESTING
void set_forecast_endpoint_for_tests(const mail::ServerSettings& server) {
  std::lock_guard lock(g_endpoint_mutex);
  g_test_endpoint = server;
}
#endif

}  // namespace pelmora
