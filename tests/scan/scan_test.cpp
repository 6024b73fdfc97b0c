// Scanning: input refusals, the engine order with a fake AMSI, the clamd exchange
// against scripted daemons, and the reputation service over loopback HTTPS.
#include <gtest/gtest.h>

#include "app/command_error.h"
#include "auth/credentials.h"
#include "fakes/fake_app.h"
#include "scan/scan.h"
#include "scan/scan_clamd.h"
#include "servers/loopback_server.h"
#include "servers/test_ca.h"
#include "support/base64.h"

namespace pelmora {
namespace {

using testing::LoopbackServer;
using testing::ServerPeer;

// Checks what happens to an attachment before and inside the local engines: refused input, the
// passage from AMSI to clamd, the joining of their errors, and the wire exchange with clamd. The
// fixture builds the services afresh for each scan from a fake AMSI, a port and a keyring, so a
// test steers the next scan by changing those fields. The fake keeps the bytes and name it was
// given, then returns its error if one is set and its number otherwise. ScriptedClamd plays the
// daemon, and the clamd tests at the end call the client without the fixture.
class FakeAmsi : public AmsiEngine {
 public:
  bool available() override { return present; }
  std::variant<AmsiResult, AmsiError> scan(std::string_view bytes, const std::string& name) override {
    seen_bytes = std::string(bytes);
    seen_name = name;
    if (error) return AmsiError{*error};
    return AmsiResult{result};
  }
  bool present = true;
  unsigned result = 0;
  std::optional<std::string> error;
  std::string seen_bytes, seen_name;
};

// A daemon that reads one INSTREAM request and answers `reply` (nothing when empty).
struct ScriptedClamd {
  // The whole stream is read before anything is answered, as the verdict is due only after the
  // closing zero length.
  explicit ScriptedClamd(std::string reply)
      : server([reply](ServerPeer& peer) {
          // Ten bytes: the nine letters of "zINSTREAM" and the null byte that ends the command.
          std::string command = peer.read_bytes(10);
          std::string data;
          for (;;) {
            std::string size = peer.read_bytes(4);
            // Fewer than four bytes means the client has gone, so there is nobody to answer.
            if (size.size() < 4) return;
            // Each length is big-endian: 00 01 00 00 is 65536. Going through uint8_t first matters
            // where char is signed, as a byte of 0x80 or more would otherwise be sign-extended and
            // spoil the higher bits.
            uint32_t n = (uint32_t(uint8_t(size[0])) << 24) | (uint32_t(uint8_t(size[1])) << 16) |
                         (uint32_t(uint8_t(size[2])) << 8) | uint32_t(uint8_t(size[3]));
            if (n == 0) break;
            data += peer.read_bytes(n);
          }
          // With an empty reply the script just ends, which the client sees as a close without an
          // answer.
          if (!reply.empty()) peer.send(reply);
        }) {}
  LoopbackServer server;
};

struct ScanFixture : public ::testing::Test {
  testing::FakeKeyring keyring;
  FakeAmsi amsi;
  // Nothing listens here by default, so clamd counts as absent until a test sets the port of its
  // own daemon.
  uint16_t clamd_port = testing::unused_port();
  ScanServices services() { return {amsi, clamd_port, keyring}; }
  ScanVerdict scan(const std::string& bytes, bool remote = false, std::optional<std::string> url = std::nullopt) {
    return scan_bytes(services(), "factura.pdf", base64::encode(bytes), remote, url);
  }
};

// Returns the Failure's text, or a marker when the call went through, so a missing refusal fails
// the comparison.
std::string refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& e) {
    return e.what();
  }
  return "<no refusal>";
}

TEST_F(ScanFixture, InputRefusals) {
  EXPECT_EQ(refusal([&] { scan_bytes(services(), "a", "", false, std::nullopt); }),
            "el adjunto no tiene bytes que revisar");
  EXPECT_EQ(refusal([&] {
              // Three characters are not a full base64 group of four. Only the start of the
              // message is compared, as the decoder's reason follows it.
              scan_bytes(services(), "a", "QUJ", false, std::nullopt);
            }).rfind("el adjunto no llegó como base64: ", 0),
            0u);
  // One byte past the cap is enough for a refusal; nothing is cut down to fit.
  std::string over(kScanMaxBytes + 1, 'x');
  EXPECT_EQ(refusal([&] { scan(over); }), "el adjunto pasa el tope de 32 MB y no se revisa a medias");
}

TEST_F(ScanFixture, AmsiThresholdAndFallThrough) {
  // The threshold lies between these two numbers: 32767 is still clean and 32768 is a threat, with
  // the number quoted in the threat text.
  amsi.result = 32767;
  ScanVerdict clean = scan("hola");
  EXPECT_EQ(clean.level, "clean");
  EXPECT_EQ(clean.engine, "amsi");
  EXPECT_EQ(amsi.seen_name, "factura.pdf");
  EXPECT_EQ(amsi.seen_bytes, "hola");
  amsi.result = 32768;
  ScanVerdict threat = scan("hola");
  EXPECT_EQ(threat.level, "threat");
  EXPECT_EQ(threat.threat, "AMSI: 32768");

  // The error stays set for the rest of the test. With no clamd to fall back on, the verdict is
  // unknown, from engine "none", and carries AMSI's own text.
  amsi.error = "amsi no pudo leer el archivo";
  ScanVerdict alone = scan("hola");
  EXPECT_EQ(alone.level, "unknown");
  EXPECT_EQ(alone.engine, "none");
  EXPECT_EQ(alone.detail, "amsi no pudo leer el archivo");

  // Same AMSI error, but now a daemon answers: its verdict counts and the failed engine does not
  // spoil it.
  ScriptedClamd daemon("stream: OK\n");
  clamd_port = daemon.server.port();
  ScanVerdict by_clamd = scan("hola");
  EXPECT_EQ(by_clamd.level, "clean");
  EXPECT_EQ(by_clamd.engine, "clamav");
}

TEST_F(ScanFixture, AmsiAndClamdErrorsAreJoined) {
  amsi.error = "amsi no pudo leer el archivo";
  // This daemon accepts and then closes without a word. That is an error of its own, joined after
  // AMSI's with "; ", unlike an absent clamd, which adds nothing to the detail.
  ScriptedClamd daemon("");
  clamd_port = daemon.server.port();
  ScanVerdict v = scan("hola");
  EXPECT_EQ(v.detail, "amsi no pudo leer el archivo; clamd cerró sin contestar");
}

TEST_F(ScanFixture, NoEngineAndNoApi) {
  amsi.present = false;
  // The service needs both the flag and an address that is not blank. Each pair misses one of
  // them, and the address of spaces counts as none.
  for (auto [remote, url] : std::vector<std::pair<bool, std::optional<std::string>>>{
           {false, std::nullopt}, {false, "https://api.example/x"}, {true, std::nullopt}, {true, "   "}}) {
    ScanVerdict v = scan("hola", remote, url);
    EXPECT_EQ(v.level, "unknown");
    EXPECT_EQ(v.engine, "none");
    EXPECT_EQ(v.detail, "no hay motor local y la API externa está apagada");
  }
  EXPECT_FALSE(detect_engines(services()).clamav);
  // AMSI is part of Windows, so the system engine has to report itself absent where these tests
  // run.
  EXPECT_FALSE(system_amsi().available());
}

TEST(ClamdReply, Readings) {
  struct Case {
    std::string reply;
    std::string kind;
    std::string text;
  };
  // The name is what remains between an optional "stream: " and " FOUND". Known error replies are
  // passed on whole, without their line end, and other text is quoted as unexpected.
  const std::vector<Case> cases = {
      {"stream: Eicar-Test-Signature FOUND\0", "threat", "Eicar-Test-Signature"},
      {"stream: Pelmora.Marker.UNOFFICIAL FOUND\n", "threat", "Pelmora.Marker.UNOFFICIAL"},
      {"Raro FOUND", "threat", "Raro"},
      {"stream: OK\n", "clean", ""},
      {"INSTREAM size limit exceeded. ERROR\n", "error", "INSTREAM size limit exceeded. ERROR"},
      {"UNKNOWN COMMAND\n", "error", "UNKNOWN COMMAND"},
      {"que\n", "error", "respuesta inesperada de clamd: que"},
  };
  for (const Case& c : cases) {
    ClamdOutcome o = read_clamd_reply(c.reply);
    if (c.kind == "threat") {
      // Has to stop the test on a mismatch, because std::get throws when the variant holds another
      // alternative.
      ASSERT_TRUE(std::holds_alternative<ClamdThreat>(o)) << c.reply;
      EXPECT_EQ(std::get<ClamdThreat>(o).name, c.text);
    } else if (c.kind == "clean") {
      EXPECT_TRUE(std::holds_alternative<ClamdClean>(o)) << c.reply;
    } else {
      ASSERT_TRUE(std::holds_alternative<ClamdError>(o)) << c.reply;
      EXPECT_EQ(std::get<ClamdError>(o).text, c.text);
    }
  }
}

TEST(ClamdExchange, StreamsChunksAndEndsWithAZeroLength) {
  // Two full chunks and ten bytes more, 131082 in all, so the last chunk is a short one.
  std::string payload(kClamdChunkBytes * 2 + 10, 'p');
  // The handler writes to sizes and command by reference, so both are declared before the server
  // and outlive it.
  std::vector<uint32_t> sizes;
  std::string command;
  LoopbackServer server([&](ServerPeer& peer) {
    command = peer.read_bytes(10);
    for (;;) {
      std::string size = peer.read_bytes(4);
      uint32_t n = (uint32_t(uint8_t(size[0])) << 24) | (uint32_t(uint8_t(size[1])) << 16) |
                   (uint32_t(uint8_t(size[2])) << 8) | uint32_t(uint8_t(size[3]));
      sizes.push_back(n);
      if (n == 0) break;
      peer.read_bytes(n);
    }
    peer.send("stream: OK");  // no line end: the close ends the reply
  });
  EXPECT_TRUE(std::holds_alternative<ClamdClean>(clamd_scan(payload, server.port())));
  // The explicit length of 10 keeps the null byte in the expected string; without it the text
  // would stop at nine characters.
  EXPECT_EQ(command, std::string("zINSTREAM\0", 10));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{65536, 65536, 10, 0}));
}

TEST(ClamdExchange, SilentAndMissingDaemons) {
  ScriptedClamd silent("");
  ClamdOutcome closed = clamd_scan("x", silent.server.port());
  ASSERT_TRUE(std::holds_alternative<ClamdError>(closed));
  EXPECT_EQ(std::get<ClamdError>(closed).text, "clamd cerró sin contestar");
  // Here the connection itself fails, and the system's own error text is passed on, unlike the
  // silent daemon above, which took the stream first.
  ClamdOutcome refused = clamd_scan("x", testing::unused_port());
  ASSERT_TRUE(std::holds_alternative<ClamdError>(refused));
  EXPECT_EQ(std::get<ClamdError>(refused).text, "Connection refused");
  EXPECT_FALSE(clamd_listening(testing::unused_port()));
}

}  // namespace
}  // namespace pelmora
