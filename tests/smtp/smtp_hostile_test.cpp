// mail_send against scripted hostile servers: a "250" said before the body is no
// acceptance, and a dripped conversation ends in "timeout".
#include <gtest/gtest.h>

#include "commands/mail_smtp.h"
#include "mail/smtp.h"
#include "net/connection.h"
#include "net/short_clocks.h"
#include "servers/hostile_peer.h"
#include "servers/loopback_server.h"
#include "smtp/smtp_fixture.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

// Greets, accepts the login and the envelope; at DATA does what `at_data` says.
LoopbackServer::Script until_data(std::function<void(ServerPeer&)> at_data) {
  return [at_data](ServerPeer& peer) {
    peer.send("220 hostile\r\n");
    while (auto line = peer.read_line()) {
      if (line->starts_with("EHLO")) {
        peer.send("250-hostile\r\n250 AUTH PLAIN\r\n");
      } else if (line->starts_with("AUTH")) {
        peer.send("235 ok\r\n");
      } else if (*line == "DATA") {
        at_data(peer);
        return;
      } else {
        peer.send("250 ok\r\n");
      }
    }
  };
}

TEST(SmtpHostile, OnlyTheReplyToTheFinalDotCountsAsSent) {
  SmtpAccount account;
  // A body far larger than the loopback socket buffers cannot be sent whole until the
  // server has read most of it, so a reply the server gives after the body's first
  // line is surely waiting before the client would send the dot.
  std::string long_text;
  for (int i = 0; i < 160'000; ++i) long_text += "Una linea larga de la carta, para llenar los buffers del socket.\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::function<void(ServerPeer&)> at_data;
  } cases[] = {
      {"250 together with 354, then closed", "Hola.\r\n",
       [](ServerPeer& peer) { peer.send("354 go on\r\n250 2.0.0 queued\r\n"); }},
      {"250 in the middle of the body", long_text,
       [](ServerPeer& peer) {
         peer.send("354 go on\r\n");
         if (!peer.read_line()) return;
         peer.send("250 2.0.0 queued\r\n");
         while (peer.read_line()) {
         }
       }},
  };
  for (const auto& c : cases) {
    LoopbackServer server(until_data(c.at_data));
    Json answer = mail::mail_send(account.fake.app, account.args(server.port(), "none"), letter(c.text));
    EXPECT_EQ(answer["ok"], false) << c.name << " " << answer.dump();
    EXPECT_NE(answer["code"], "ok") << c.name;
  }

  // The reply after the dot still counts.
  LoopbackServer honest(until_data([](ServerPeer& peer) {
    peer.send("354 go on\r\n");
    while (auto body = peer.read_line())
      if (*body == ".") break;
    peer.send("250 2.0.0 queued\r\n");
  }));
  EXPECT_EQ(mail::mail_send(account.fake.app, account.args(honest.port(), "none"), letter())["ok"], true);
}

TEST(SmtpHostile, ADrippedGreetingEndsInTimeout) {
  ShortClocks clocks;
  SmtpAccount account;
  LoopbackServer server([](ServerPeer& peer) { drip_forever(peer, "220-still greeting you\r\n", 20ms); });
  Json answer = mail::mail_send(account.fake.app, account.args(server.port(), "none"), letter());
  EXPECT_EQ(answer,
            (Json{{"ok", false}, {"code", "timeout"}, {"detail", "el servidor no terminó de contestar en 60 s"}}));
}

}  // namespace
}  // namespace pelmora::testing
