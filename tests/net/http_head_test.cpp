// read_http_head: the header lines it keeps are bounded by count as well as by text, so a
// server sending header lines without end meets the bound with little sent.
#include <gtest/gtest.h>

#include "net/connection.h"
#include "net/http_response.h"
#include "net/mail_error.h"
#include "servers/hostile_peer.h"
#include "servers/loopback_server.h"

namespace pelmora::mail {
namespace {

using testing::LoopbackServer;
using testing::ServerPeer;

// Returns the whole "code: detail" text, or a marker when nothing was thrown, so an unexpected
// success shows up in the comparison. Other exceptions pass through and fail the test.
std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const MailError& e) {
    return mail_error_text(e);
  }
  return "(no failure)";
}

TEST(HttpHead, EndlessHeaderLinesMeetTheHeadBound) {
  // Each line is charged kHeadLineCost besides its text, so this many lines pass the bound by
  // count alone, even at two characters each; the 64 extra take it clear of the edge.
  const std::size_t lines = kMaxHeadBytes / kHeadLineCost + 64;
  for (std::string line : {"a:", ":", "no colon", "X-Padding: 1"}) {
    SCOPED_TRACE(line);
    line += "\r\n";
    LoopbackServer server([&](ServerPeer& peer) {
      peer.send("HTTP/1.1 200 OK\r\n");
      testing::flood(peer, line, lines * line.size());
      // The head ends properly, so a reader without the bound would succeed and the test would
      // notice.
      peer.send("Content-Length: 0\r\n\r\n");
    });
    Connection c = connect_server({"127.0.0.1", server.port(), "none"});
    EXPECT_EQ(failure_of([&] { read_http_head(c); }), "protocol: el servidor mandó una respuesta demasiado grande");
  }
}

TEST(HttpHead, AnOrdinaryHeadIsReadWhole) {
  LoopbackServer server([](ServerPeer& peer) {
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 200; ++i) head += "X-Header-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
    peer.send(head + "Content-Length: 2\r\n\r\nok");
  });
  Connection c = connect_server({"127.0.0.1", server.port(), "none"});
  HttpHead head = read_http_head(c);
  EXPECT_EQ(head.status, 200);
  // The 200 padded lines plus Content-Length; the status line is not counted.
  EXPECT_EQ(head.headers.size(), 201u);
  EXPECT_EQ(head.content_length, 2u);
  // "ok" was sent together with the head, so reading the head must leave it for the body.
  EXPECT_EQ(read_http_body(c, head, 1024), "ok");
}

}  // namespace
}  // namespace pelmora::mail
