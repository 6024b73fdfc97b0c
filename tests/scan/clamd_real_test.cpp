// The scanner against a real clamd on 127.0.0.1:3310. Run by the CTest entry
// "scan.clamd" (resource lock "port-3310"); skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "commands/scan.h"
#include "fakes/fake_app.h"
#include "scan/scan.h"
#include "scan/scan_clamd.h"
#include "servers/clamd/clamd_server.h"
#include "support/base64.h"

namespace pelmora {
namespace {

class RealClamd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("PELMORA_CLAMD_FIXTURE")) return;
    server = std::make_unique<testing::ClamdServer>();
    // The daemon's answers are what is tested here, not its speed on a loaded machine.
    set_clamd_timeout_for_tests(60);
  }
  static void TearDownTestSuite() {
    server.reset();
    set_clamd_timeout_for_tests(3);
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "run through the CTest entry scan.clamd";
  }
  static std::unique_ptr<testing::ClamdServer> server;
  testing::TempDir tmp;
  testing::FakeApp fake{tmp.path()};
};
std::unique_ptr<testing::ClamdServer> RealClamd::server;

TEST_F(RealClamd, FindsTheMarkerAcrossAChunkBoundary) {
  std::string bytes(kClamdChunkBytes - 7, 'a');
  bytes += testing::kClamdMarker;
  bytes += std::string(100, 'b');
  Json verdict = scan_attachment(fake.app, "factura.pdf", base64::encode(bytes), false, std::nullopt);
  EXPECT_EQ(verdict, Json::parse(R"({"level":"threat","engine":"clamav","threat":"Pelmora.Test.Marker.UNOFFICIAL"})"));
}

TEST_F(RealClamd, CleanBytesAndTheEngines) {
  EXPECT_EQ(scan_engines(fake.app), Json::parse(R"({"amsi":false,"clamav":true})"));
  Json verdict = scan_attachment(fake.app, "nota.txt", base64::encode("Hola, ¿qué tal?"), true, "https://127.0.0.1/x");
  EXPECT_EQ(verdict, Json::parse(R"({"level":"clean","engine":"clamav"})"));
}

TEST_F(RealClamd, TheCapIsScannedWhole) {
  // 32 MiB stays under the daemon's 40M stream limit, so the marker at the end is seen.
  std::string bytes(kScanMaxBytes - 19, 'z');
  bytes += testing::kClamdMarker;
  Json verdict = scan_attachment(fake.app, "grande.bin", base64::encode(bytes), false, std::nullopt);
  EXPECT_EQ(verdict["level"], "threat");
}

TEST_F(RealClamd, ADaemonGoneIsNoEngine) {
  server->stop();
  EXPECT_EQ(scan_engines(fake.app)["clamav"], false);
  Json verdict = scan_attachment(fake.app, "nota.txt", base64::encode("x"), false, std::nullopt);
  EXPECT_EQ(verdict["detail"], "no hay motor local y la API externa está apagada");
}

}  // namespace
}  // namespace pelmora
