// POP3 against scripted hostile servers: a greeting or a message dripped one byte at
// a time ends in "timeout" once the exchange's budget is spent.
#include <gtest/gtest.h>

#include "auth/credentials.h"
#include "mail/pop3.h"
#include "net/connection.h"
#include "net/mail_error.h"
#include "net/short_clocks.h"
#include "servers/hostile_peer.h"
#include "servers/loopback_server.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const mail::MailError& e) {
    return mail::mail_error_text(e);
  }
  return "(no failure)";
}

const mail::Credential kPassword{mail::Credential::Kind::password, "clave"};

TEST(Pop3Hostile, DrippedAnswersEndInTimeoutScaledToTheMessage) {
  ShortClocks clocks;
  LoopbackServer greeting([](ServerPeer& peer) { drip_forever(peer, "+OK hello, this never ends", 20ms); });
  EXPECT_EQ(failure_of([&] {
              mail::pop3_open({"127.0.0.1", greeting.port(), "none"}, "ana", kPassword);
            }),
            "timeout: el servidor no terminó de contestar en 60 s");

  LoopbackServer message([](ServerPeer& peer) {
    peer.send("+OK ready\r\n");
    while (auto line = peer.read_line()) {
      if (line->starts_with("RETR")) {
        peer.send("+OK message follows\r\n");
        drip_forever(peer, "Subject: slow\r\n", 20ms);
        return;
      }
      peer.send("+OK\r\n");
    }
  });
  mail::Connection c = mail::pop3_open({"127.0.0.1", message.port(), "none"}, "ana", kPassword);
  // A message of 3 MiB gets three more shares than the base.
  EXPECT_EQ(failure_of([&] { mail::pop3_read_multiline(c, "RETR 1", 3u << 20); }),
            "timeout: el servidor no terminó de contestar en 100 s");
}

}  // namespace
}  // namespace pelmora::testing
