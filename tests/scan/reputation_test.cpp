// The online reputation lookup against a loopback HTTPS service with recorded answers.
#include <gtest/gtest.h>

#include "auth/credentials.h"
#include "commands/scan.h"
#include "fakes/fake_app.h"
#include "scan/scan.h"
#include "servers/loopback_server.h"
#include "servers/test_ca.h"

namespace pelmora {
namespace {

using testing::LoopbackServer;
using testing::ServerPeer;

// Checks the online reputation lookup against a loopback HTTPS server that gives recorded answers.
// The fixture trusts the test CA that signed the server's certificate and puts an API key in a
// fake keyring; serve starts a server for one answer and url builds the address template that the
// lookup fills in. Tests then compare the verdict's level, threat and detail, and look at the
// recorded requests or the count of accepted connections to see what left the client. The last
// tests reach the lookup through the full scan and exercise the commands that manage the key.
const std::string kHash = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";  // "hello"

// The status carries code and reason together, as in "404 Not Found", because the lookup quotes
// the whole status line in some details. Content-Length is taken from the body, so the two cannot
// disagree.
std::string json_answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string stats(int malicious, int suspicious) {
  return R"({"data":{"attributes":{"last_analysis_stats":{"malicious":)" + std::to_string(malicious) +
         R"(,"suspicious":)" + std::to_string(suspicious) + R"(,"undetected":60}}}})";
}

class ReputationTest : public ::testing::Test {
 protected:
  // The lookup finds its key under this name; tests that need a bad or missing key overwrite or
  // delete this same entry.
  void SetUp() override { mail::credential_set(keyring, "scan:api", "clave-secreta"); }
  // Serves one recorded answer per connection; keeps the request it read.
  std::unique_ptr<LoopbackServer> serve(std::string answer) {
    // The answer is captured by copy, since the parameter is gone once this function returns,
    // while the handler runs later.
    return std::make_unique<LoopbackServer>(
        [this, answer](ServerPeer& peer) {
          auto request = testing::read_http_request(peer);
          if (request) {
            // The request is stored before the answer is sent, so it is already in the list when a
            // lookup that got its answer returns.
            std::lock_guard lock(mutex);
            requests.push_back(*request);
          }
          peer.send(answer);
        },
        testing::test_ca("trusted").server);
  }
  // Leaves {hash} in the address as literal text; replacing it is the lookup's job.
  std::string url(const LoopbackServer& server) {
    return "https://127.0.0.1:" + std::to_string(server.port()) + "/api/v3/files/{hash}";
  }
  testing::ScopedCertFile trust{testing::test_ca("trusted").ca_file};
  testing::FakeKeyring keyring;
  std::mutex mutex;
  std::vector<testing::HttpRequest> requests;
};

TEST_F(ReputationTest, FoundSuspiciousAndClean) {
  struct Case {
    std::string body;
    std::string level;
    std::optional<std::string> threat;
  };
  // Malicious counts win and are not added to suspicious ones: 3 and 1 give "3 motores".
  // Suspicious ones alone are still a threat. A negative count or one sent as a string is taken as
  // zero, so the last case is clean.
  const std::vector<Case> cases = {
      {stats(3, 1), "threat", "3 motores"},
      {stats(0, 2), "threat", "2 motores sospechan"},
      {stats(0, 0), "clean", std::nullopt},
      {R"({"data":{"attributes":{"last_analysis_stats":{"malicious":-4,"suspicious":"7"}}}})", "clean", std::nullopt},
  };
  for (const Case& c : cases) {
    auto server = serve(json_answer("200 OK", c.body));
    ScanVerdict v = scan_api_lookup("hello", url(*server), keyring);
    EXPECT_EQ(v.level, c.level) << c.body;
    EXPECT_EQ(v.engine, "api");
    EXPECT_EQ(v.threat, c.threat);
  }
  ASSERT_FALSE(requests.empty());
  const testing::HttpRequest& r = requests.front();
  // The first request stands for them all, as every case scans the same bytes. It shows that
  // {hash} was replaced by the hash of "hello".
  EXPECT_EQ(r.request_line, "GET /api/v3/files/" + kHash + " HTTP/1.1");
  EXPECT_NE(std::find(r.header_lines.begin(), r.header_lines.end(), "x-apikey: clave-secreta"), r.header_lines.end());
}

TEST_F(ReputationTest, ChunkedAnswersAreDecoded) {
  std::string body = stats(5, 0);
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Ten-byte pieces split the JSON in the middle of its names. The 94-byte body becomes nine
  // chunks of size "a" and one of size "4", as chunk sizes are written in hexadecimal.
  for (std::size_t at = 0; at < body.size(); at += 10) {
    std::string piece = body.substr(at, 10);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    chunked += size + piece + "\r\n";
  }
  // The zero-length chunk marks the end of the body; no Content-Length is sent.
  chunked += "0\r\n\r\n";
  auto server = serve(chunked);
  ScanVerdict v = scan_api_lookup("hello", url(*server), keyring);
  EXPECT_EQ(v.threat, "5 motores");
}

TEST_F(ReputationTest, UnknownAnswers) {
  struct Case {
    std::string answer;
    std::string detail;
  };
  // The level is the same for each of these, so the detail is what tells them apart. A 200 whose
  // body holds an error reads like a 404, whereas data without the statistics gets its own text.
  const std::vector<Case> cases = {
      {json_answer("404 Not Found", R"({"error":{"code":"NotFoundError"}})"), "la API no conoce este archivo"},
      {json_answer("401 Unauthorized", R"({"error":{"code":"WrongCredentialsError"}})"),
       "la API contestó HTTP/1.1 401 Unauthorized"},
      {json_answer("200 OK", R"({"error":{"code":"x"}})"), "la API no conoce este archivo"},
      {json_answer("200 OK", R"({"data":{}})"), "la API no trajo el análisis del archivo"},
  };
  for (const Case& c : cases) {
    auto server = serve(c.answer);
    ScanVerdict v = scan_api_lookup("hello", url(*server), keyring);
    EXPECT_EQ(v.level, "unknown");
    EXPECT_EQ(v.detail, c.detail);
  }
  auto server = serve(json_answer("200 OK", "<html>"));
  // rfind with position 0 is a prefix test: the text after the colon comes from the JSON parser
  // and is not pinned.
  EXPECT_EQ(scan_api_lookup("hello", url(*server), keyring).detail->rfind("la API no contestó JSON: ", 0), 0u);
}

TEST_F(ReputationTest, RefusedBeforeAnythingIsSent) {
  // One live server serves the whole test, so a lookup that wrongly connected would raise its
  // accepted count, checked at the end.
  auto server = serve(json_answer("200 OK", stats(0, 0)));
  std::string port = std::to_string(server->port());
  struct Case {
    std::string url;
    std::string detail;
  };
  // The http case uses the port of the running server, so it is refused for its scheme and not for
  // lack of a listener. A line break in the address would otherwise end the request line and start
  // a header of its own.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + port + "/{hash}",
       "la API tiene que ser https: por http el hash y la clave viajan en claro"},
      {"https:///{hash}", "falta el servidor de la API"},
      {"https://127.0.0.1:" + port + "/x\r\nX-Evil: 1/{hash}",
       "la dirección de la API tiene espacios o caracteres de control"},
      {"https://127.0.0.1:" + port + "/a b/{hash}", "la dirección de la API tiene espacios o caracteres de control"},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_api_lookup("hello", c.url, keyring).detail, c.detail) << c.url;

  // A line break in the key would likewise add a header line, as the key travels in x-apikey.
  mail::credential_set(keyring, "scan:api", "clave\r\nX-Evil: 1");
  EXPECT_EQ(scan_api_lookup("hello", url(*server), keyring).detail,
            "la clave de la API tiene un salto de línea y no se envía");
  mail::credential_delete(keyring, "scan:api");
  EXPECT_EQ(scan_api_lookup("hello", url(*server), keyring).detail,
            "la API está configurada pero no tiene clave en el llavero");
  EXPECT_EQ(server->accepted(), 0);
}

TEST_F(ReputationTest, AnUntrustedServerIsUnknownWithTheTlsText) {
  // Takes the place of the fixture's trusted CA while the server still presents the "trusted"
  // certificate, so the handshake fails and no request is recorded. The exact TLS text is left
  // open.
  testing::ScopedCertFile other(testing::test_ca("foreign").ca_file);
  auto server = serve(json_answer("200 OK", stats(0, 0)));
  ScanVerdict v = scan_api_lookup("hello", url(*server), keyring);
  EXPECT_EQ(v.level, "unknown");
  EXPECT_TRUE(v.detail && !v.detail->empty());
  EXPECT_TRUE(requests.empty());
}

TEST_F(ReputationTest, ASlowAnswerHitsTheTotalDeadline) {
  set_api_deadline_for_tests(std::chrono::milliseconds(300));
  auto server = std::make_unique<LoopbackServer>(
      [](ServerPeer& peer) {
        testing::read_http_request(peer);
        // Promises 100 bytes and sends one, so the client goes on waiting for the rest.
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
        // Keeps the connection open; returning here would end the answer by a close instead of by
        // the deadline.
        peer.wait_for_close();
      },
      testing::test_ca("trusted").server);
  ScanVerdict v = scan_api_lookup("hello", url(*server), keyring);
  // The deadline outlives this test, so it goes back to 30 seconds before the check.
  set_api_deadline_for_tests(std::chrono::milliseconds(30'000));
  EXPECT_EQ(v.detail, "la API no terminó de contestar a tiempo");
}

TEST_F(ReputationTest, TheServiceIsAskedOnlyWithoutALocalEngine) {
  auto server = serve(json_answer("200 OK", stats(1, 0)));
  struct NoAmsi : AmsiEngine {
    bool available() override { return false; }
    std::variant<AmsiResult, AmsiError> scan(std::string_view, const std::string&) override { return AmsiError{"x"}; }
  } amsi;
  // With AMSI absent and nothing listening on the clamd port, no local engine is left and the scan
  // may turn to the service.
  ScanServices services{amsi, testing::unused_port(), keyring};
  // The spaces around the address must be trimmed, because the lookup refuses addresses that
  // contain spaces.
  ScanVerdict v = scan_bytes(services, "a.exe", "aGVsbG8=", true, " " + url(*server) + " ");
  EXPECT_EQ(v.engine, "api");
  EXPECT_EQ(v.threat, "1 motores");
}

TEST(ScanKeyCommands, SaveHasDelete) {
  testing::TempDir tmp;
  testing::FakeApp fake(tmp.path());
  EXPECT_EQ(scan_api_key_has(fake.app), false);
  EXPECT_EQ(scan_api_key_save(fake.app, "k"), nullptr);
  EXPECT_EQ(scan_api_key_has(fake.app), true);
  EXPECT_EQ(fake.keyring.entries.begin()->second, "k");
  EXPECT_EQ(scan_api_key_delete(fake.app), nullptr);
  // The second delete finds no key and must succeed all the same.
  EXPECT_EQ(scan_api_key_delete(fake.app), nullptr);
  EXPECT_EQ(scan_api_key_has(fake.app), false);
  EXPECT_THROW(scan_api_key_save(fake.app, ""), Failure);
}

}  // namespace
}  // namespace pelmora
