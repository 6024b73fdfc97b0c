// append_raw_line: each line lands on the end of the caller's text with only its own line
// end taken off, whatever that text already ends in.
#include <gtest/gtest.h>

#include "net/connection.h"
#include "net/mail_error.h"
#include "servers/loopback_server.h"

namespace pelmora::mail {
namespace {

using testing::LoopbackServer;
using testing::ServerPeer;

TEST(AppendRawLine, LinesGoOntoTheTextAsReadRawLineWouldGiveThem) {
  std::string bytes = "uno\r\n\r\ndos\r\r\n\xFF tres\ncuatro\r\n";
  bytes += std::string(20000, 'x') + "\r\nfin sin salto";
  LoopbackServer server([&](ServerPeer& peer) { peer.send(bytes); });
  Connection c = connect_server({"127.0.0.1", server.port(), "none"});
  std::string text = "antes\r";  // an earlier line end of the caller's is left alone
  const std::vector<std::string> lines = {"uno",          "", "dos", "\xFF tres", "cuatro", std::string(20000, 'x'),
                                          "fin sin salto"};
  std::string expected = text;
  for (const std::string& line : lines) {
    EXPECT_EQ(append_raw_line(c, text), line.size());
    expected += line;
    ASSERT_EQ(text, expected);
  }
  try {
    append_raw_line(c, text);
    ADD_FAILURE() << "read past the end";
  } catch (const MailError& e) {
    EXPECT_EQ(mail_error_text(e), "protocol: el servidor cerró la conexión sin contestar");
  }
}

TEST(AppendRawLine, ALineOverTheBoundFailsEvenAfterALongText) {
  LoopbackServer server([](ServerPeer& peer) { peer.send(std::string(300, 'y') + "\r\n"); });
  Connection c = connect_server({"127.0.0.1", server.port(), "none"});
  std::string text(1000, 'z');  // the bound is the line's, not the text's
  try {
    append_raw_line(c, text, 200);
    ADD_FAILURE() << "a 300-byte line passed a 200-byte bound";
  } catch (const MailError& e) {
    EXPECT_EQ(mail_error_text(e), "protocol: el servidor contestó una línea enorme");
  }
}

}  // namespace
}  // namespace pelmora::mail
