/*
 * Runs the forecast client against a TLS server on loopback and checks the request it sends and
 * what it makes of the answer. ForecastServer redirects the endpoint while it lives; a test then
 * calls fetch_forecast and compares the body or the Failure text. Coordinates are checked without
 * a server.
 */
#include "calendar/weather.h"

#include <gtest/gtest.h>

#include "app/command_error.h"
#include "net/connection.h"
#include "servers/loopback_server.h"
#include "servers/test_ca.h"

namespace pelmora {
namespace {

using testing::LoopbackServer;
using testing::ScopedCertFile;
using testing::ServerPeer;
using testing::test_ca;

std::string failure_of(double lat, double lon) {
  try {
    fetch_forecast(lat, lon);
  } catch (const Failure& e) {
    return e.what();
  }
  return "no failure";
}

// A forecast server on loopback over TLS, answering every request with `answer`.
class ForecastServer {
 public:
  // server_ is declared last because its script uses answer_: both answer_ and cert_ exist before
  // a request can arrive, and they are destroyed after the server. The port can be read in the
  // body, once server_ is built.
  explicit ForecastServer(std::string answer)
      : answer_(std::move(answer)),
        cert_(test_ca("trusted").ca_file),
        server_(
            [this](ServerPeer& peer) {
              testing::read_http_request(peer);
              peer.send(answer_);
              peer.close_notify();
            },
            test_ca("trusted").server) {
    set_forecast_endpoint_for_tests({"localhost", server_.port(), "tls"});
  }
  // The endpoint is set through a free function, so it must be reset or later tests would call a
  // server that is gone.
  ~ForecastServer() { set_forecast_endpoint_for_tests({}); }
  std::string received() const { return server_.last_received(); }

 private:
  std::string answer_;
  ScopedCertFile cert_;
  LoopbackServer server_;
};

TEST(Weather, CoordinatesOutsideTheGlobeFailBeforeConnecting) {
  const std::string refused = "la ubicación elegida no tiene coordenadas válidas";
  EXPECT_EQ(failure_of(91, 0), refused);
  EXPECT_EQ(failure_of(0, -180.5), refused);
  // NaN compares false with both bounds, so a range check has to be written to catch it.
  EXPECT_EQ(failure_of(std::nan(""), 0), refused);
  // Coordinates are sent with four decimals; the cut at 91 leaves just the request line and Host.
  EXPECT_EQ(forecast_request(-34.6, -58.38, "h").substr(0, 91),
            "GET /weatherapi/locationforecast/2.0/complete?lat=-34.6000&lon=-58.3800 HTTP/1.1\r\nHost: h\r\n");
}

TEST(Weather, SendsOneRequestAndAnswersTheBodyAsItIs) {
  ForecastServer server("HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"type\":\"F\"} ");
  // The poles and the 180th meridian are still valid. The trailing space is the 13th byte and must
  // be kept.
  EXPECT_EQ(fetch_forecast(-90, 180), "{\"type\":\"F\"} ");
  std::string request = server.received();
  EXPECT_EQ(request.rfind("GET /weatherapi/locationforecast/2.0/complete?lat=-90.0000&lon=180.0000 HTTP/1.1\r\n"
                          "Host: localhost\r\nUser-Agent: Pelmora/",
                          0),
            0u);
  EXPECT_NE(request.find("\r\nAccept: application/json\r\nConnection: close\r\n\r\n"), std::string::npos);
}

TEST(Weather, AnswerTable) {
  struct Case {
    const char* name;
    std::string answer;
    std::string body_or_failure;
  };
  // The first answer joins chunks of 4 and 3 bytes into {"a":1}. A missing status code shows as
  // "?", a body of whitespace counts as no data, and the lone byte e9 becomes U+FFFD.
  const Case cases[] = {
      {"chunked with extensions",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n", "{\"a\":1}"},
      {"until close", "HTTP/1.1 200 OK\r\n\r\n{\"b\":2}", "{\"b\":2}"},
      {"503", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 2\r\n\r\n{}", "MET Norway contestó 503"},
      {"no status code", "HTTP/1.1\r\n\r\n{}", "MET Norway contestó ?"},
      {"blank body", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n \r\n", "MET Norway contestó sin datos"},
      {"invalid UTF-8", "HTTP/1.1 200 OK\r\n\r\n\"caf\xe9\"", "\"caf\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    ForecastServer server(c.answer);
    std::string got;
    try {
      got = fetch_forecast(1, 2);
    } catch (const Failure& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.body_or_failure) << c.name;
  }
}

TEST(Weather, BodiesAreCutAtTwoMebibytes) {
  // The server sends 1000 bytes above the cap but declares 5000000, so the client has to stop at
  // the cap instead of waiting for the declared length.
  std::string big(kForecastBodyCap + 1000, 'x');
  {
    ForecastServer declared("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n" + big);
    EXPECT_EQ(fetch_forecast(1, 2).size(), kForecastBodyCap);
  }
  {
    ForecastServer until_close("HTTP/1.1 200 OK\r\n\r\n" + big);
    EXPECT_EQ(fetch_forecast(1, 2).size(), kForecastBodyCap);
  }
}

TEST(Weather, AnEarlyCloseIsTheConnectionsOwnDetail) {
  // The close comes after 6 of 100 declared bytes. Unlike a body cut at the cap, this is a
  // failure, and the connection's text is passed on unchanged.
  ForecastServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"cut\"");
  EXPECT_EQ(failure_of(1, 2), "failed to fill whole buffer");
}

}  // namespace
}  // namespace pelmora
