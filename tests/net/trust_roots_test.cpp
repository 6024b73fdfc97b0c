// The roots read for one TLS session serve the next ones only while the files they came
// from are unchanged: a trust file rewritten in place, or a folder that gains or loses a
// root, is read again before the next handshake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/fake_app.h"
#include "net/connection.h"
#include "net/mail_error.h"
#include "servers/loopback_server.h"
#include "servers/test_ca.h"

namespace pelmora::mail {
namespace {

using testing::LoopbackServer;
using testing::ServerPeer;

// "ok" when the greeting came over a verified session, else the failure's code.
std::string greeting_over_tls(uint16_t port) {
  try {
    Connection c = connect_server({"localhost", port, "tls"});
    return read_reply_line(c) == "* OK" ? "ok" : "wrong greeting";
  } catch (const MailError& e) {
    return std::string(mail_error_word(e.code));
  }
}

void copy_over(const std::string& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

TEST(TrustRoots, ARewrittenTrustFileIsReadAgain) {
  const testing::TestCa& trusted = testing::test_ca("trusted");
  const testing::TestCa& foreign = testing::test_ca("foreign");
  testing::TempDir dir;
  auto roots = dir.path() / "roots.pem";
  copy_over(trusted.ca_file, roots);
  testing::ScopedCertFile scope(roots.string());
  LoopbackServer server([](ServerPeer& peer) { peer.send("* OK\r\n"); }, trusted.server);

  // Each step rewrites the file the roots come from, then connects twice (the second
  // time from whatever the first one read).
  const std::vector<std::pair<const testing::TestCa*, std::string>> steps = {
      {&trusted, "ok"}, {&foreign, "unreachable"}, {&trusted, "ok"}, {&foreign, "unreachable"}};
  for (const auto& [authority, outcome] : steps) {
    copy_over(authority->ca_file, roots);
    EXPECT_EQ(greeting_over_tls(server.port()), outcome);
    EXPECT_EQ(greeting_over_tls(server.port()), outcome);
  }
}

TEST(TrustRoots, ARootAddedToOrTakenFromTheFolderCounts) {
  const testing::TestCa& trusted = testing::test_ca("trusted");
  const testing::TestCa& foreign = testing::test_ca("foreign");
  testing::TempDir dir;
  copy_over(foreign.ca_file, dir.path() / "foreign.pem");
  testing::ScopedCertFile scope(trusted.ca_file);  // then SSL_CERT_FILE gives way to the folder alone
  unsetenv("SSL_CERT_FILE");
  setenv("SSL_CERT_DIR", dir.path().c_str(), 1);
  LoopbackServer server([](ServerPeer& peer) { peer.send("* OK\r\n"); }, trusted.server);

  EXPECT_EQ(greeting_over_tls(server.port()), "unreachable");
  copy_over(trusted.ca_file, dir.path() / "trusted.pem");
  EXPECT_EQ(greeting_over_tls(server.port()), "ok");
  std::filesystem::remove(dir.path() / "trusted.pem");
  EXPECT_EQ(greeting_over_tls(server.port()), "unreachable");
}

}  // namespace
}  // namespace pelmora::mail
