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

// Answers every command until RETR, whose message then never ends.
void drips_the_message(ServerPeer& peer) {
  peer.send("+OK ready\r\n");
  while (auto line = peer.read_line()) {
    if (line->starts_with("RETR")) {
      peer.send("+OK message follows\r\n");
      drip_forever(peer, "Subject: slow\r\n", 20ms);
      return;
    }
    peer.send("+OK\r\n");
  }
}

TEST(Pop3Hostile, DrippedAnswersEndInTimeoutScaledToTheMessage) {
  ShortClocks clocks;
  LoopbackServer greeting([](ServerPeer& peer) { drip_forever(peer, "+OK hello, this never ends", 20ms); });
  EXPECT_EQ(failure_of([&] {
              mail::pop3_open({"127.0.0.1", greeting.port(), "none"}, "ana", kPassword);
            }),
            "timeout: el servidor no terminó de contestar en 60 s");

  LoopbackServer message(drips_the_message);
  mail::Connection c = mail::pop3_open({"127.0.0.1", message.port(), "none"}, "ana", kPassword);
  // A message of 3 MiB gets three more shares than the base.
  EXPECT_EQ(failure_of([&] { mail::pop3_read_multiline(c, "RETR 1", 3u << 20); }),
            "timeout: el servidor no terminó de contestar en 100 s");
}

// The size LIST claims chooses the deadline only up to the largest message read, and no
// size overflows the arithmetic (a wrapped deadline would be a sanitizer report or a
// time-out at once).
TEST(Pop3Hostile, AClaimedSizeStretchesTheDeadlineNoFurtherThanTheLargestMessage) {
  const auto largest = mail::exchange_budget_for_bytes(mail::kMaxReadBytes);
  EXPECT_EQ(largest, 5190s);
  for (std::uint64_t claimed : {std::uint64_t{2} << 30, std::uint64_t{1} << 40, UINT64_MAX - 1, UINT64_MAX}) {
    EXPECT_EQ(mail::exchange_budget_for_bytes(claimed), largest) << claimed;
  }
  EXPECT_EQ(mail::exchange_budget(SIZE_MAX), largest);

  // End to end, with an exchange "second" of 1 ms: the dripped message of 2^64-1 claimed
  // bytes ends at the largest message's deadline.
  ShortClocks clocks;
  mail::set_exchange_second_for_tests(1ms);
  LoopbackServer message(drips_the_message);
  mail::Connection c = mail::pop3_open({"127.0.0.1", message.port(), "none"}, "ana", kPassword);
  EXPECT_EQ(failure_of([&] { mail::pop3_read_multiline(c, "RETR 1", UINT64_MAX); }),
            "timeout: el servidor no terminó de contestar en 5190 s");
}

// LIST and UIDL are kept an entry a line: endless short lines meet the listing's bound
// with a few MiB sent, before they become gigabytes of entries.
TEST(Pop3Hostile, EndlessShortListingLinesMeetTheListingBound) {
  struct Case {
    const char* command;
    std::string line;
    std::function<void(mail::Connection&)> call;
  };
  const Case cases[] = {
      {"UIDL", "1 a\r\n", [](mail::Connection& c) { mail::pop3_uidl(c); }},
      {"LIST", "1 1\r\n", [](mail::Connection& c) { mail::pop3_list(c); }},
      {"LIST", "\r\n", [](mail::Connection& c) { mail::pop3_list(c); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.command) + " " + k.line);
    const std::size_t lines = mail::kPop3MaxListingBytes / mail::kPop3ListingLineCost + 4096;
    LoopbackServer server([&](ServerPeer& peer) {
      peer.send("+OK ready\r\n");
      while (auto line = peer.read_line()) {
        if (line->starts_with(k.command)) {
          peer.send("+OK listing follows\r\n");
          flood(peer, k.line, lines * k.line.size());
          peer.send(".\r\n");
        } else {
          peer.send("+OK\r\n");
        }
      }
    });
    mail::Connection c = mail::pop3_open({"127.0.0.1", server.port(), "none"}, "ana", kPassword);
    EXPECT_EQ(failure_of([&] { k.call(c); }), "protocol: el servidor mandó una respuesta demasiado grande");
  }
}

}  // namespace
}  // namespace pelmora::testing
