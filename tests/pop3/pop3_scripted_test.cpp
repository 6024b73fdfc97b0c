// POP3 against a scripted server, for what Dovecot does not do on demand: odd
// listings, a missing LIST line, lower-case +ok, refusals, a drop before QUIT.
#include <gtest/gtest.h>

#include <map>

#include "app/command_error.h"
#include "auth/credentials.h"
#include "auth/oauth_tokens.h"
#include "commands/mail_pop3.h"
#include "fakes/fake_app.h"
#include "mail/pop3.h"
#include "servers/loopback_server.h"

namespace pelmora::testing {
namespace {

// Runs the POP3 sync and forget commands against a loopback server that plays canned replies, and
// checks the id and listing parsers on their own. A script maps an exact command line to its
// reply; a test edits that map, passes it to play, and points the command at the resulting
// server's port. Commands the map does not name get a bare +OK, so a test spells out just the
// answers it cares about. The fixture holds the keyring with the account's password and turns
// thrown failures into text to compare.
struct Pop3Script {
  std::string greeting = "+ok scripted\r\n";
  std::map<std::string, std::string> replies = {{"LIST", "+OK\r\n.\r\n"},
                                                {"UIDL", "+OK\r\n.\r\n"}};  // exact command -> reply
  bool drop_at_quit = false;
};

// The handler keeps its own copy of the script, so a test can change its Pop3Script afterwards and
// start a second server without touching the first.
LoopbackServer::Script play(Pop3Script s) {
  return [s](ServerPeer& peer) {
    peer.send(s.greeting);
    while (auto line = peer.read_line()) {
      if (*line == "QUIT") {
        if (!s.drop_at_quit) peer.send("+OK bye\r\n");
        return;
      }
      // The lookup takes the whole line, arguments included: "RETR 1" and "RETR 4" are separate
      // keys, and USER, PASS or STAT fall through to +OK unless scripted.
      auto it = s.replies.find(*line);
      peer.send(it != s.replies.end() ? it->second : "+OK\r\n");
    }
  };
}

class Pop3Scripted : public ::testing::Test {
 protected:
  Pop3Scripted() { mail::credential_set(fake.keyring, "account:ana", "clave"); }
  mail::MailServerArgs args(uint16_t port, const std::string& reference = "account:ana") {
    return {{"127.0.0.1", port, "none"}, "ana", reference};
  }
  // Catches only Failure. A call that succeeds gives "(no failure)", so a refusal that did not
  // happen shows up as a text mismatch.
  std::string failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const Failure& e) {
      return e.what();
    }
    return "(no failure)";
  }
  // Must stay above fake: members are built in declaration order, and fake takes its path from
  // dir.
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST(Pop3Pieces, IdsAndListingLines) {
  // Sync and forget recognise messages by these ids, so the values are pinned: a changed hash
  // would no longer match ids computed earlier.
  EXPECT_EQ(mail::uidl_hashes(""), 0x29ce484222325u);
  EXPECT_EQ(mail::uidl_hashes("a"), 0x3dc4c8601ec8cu);
  EXPECT_EQ(mail::uidl_hashes("000000010000abcd"), 0x11a8e69e15956u);

  // "+7   x y" gives 7 and "x": the plus sign is accepted, the run of spaces skipped and the rest
  // after the id dropped. 4294967296 is one past the 32-bit maximum and must be refused, not
  // wrapped to 0.
  struct Case {
    std::string line;
    std::optional<uint32_t> number;
    std::string uidl;
  } cases[] = {{"1 abc", 1, "abc"},
               {"+7   x y", 7, "x"},
               {"3", std::nullopt, ""},
               {"1a abc", std::nullopt, ""},
               {"4294967296 abc", std::nullopt, ""},
               {"", std::nullopt, ""}};
  for (const auto& c : cases) {
    auto entry = mail::parse_uidl_line(c.line);
    // Stops the test on a mismatch, since the number of a case that expects none must not be
    // dereferenced below.
    ASSERT_EQ(entry.has_value(), c.number.has_value()) << c.line;
    if (entry) {
      EXPECT_EQ(entry->number, *c.number);
      EXPECT_EQ(entry->uidl, c.uidl);
    }
  }
  // The size is 2^64 - 1, the largest 64-bit value, so it has to be parsed as unsigned and in
  // full.
  auto size = mail::parse_stat_line("+2 18446744073709551615");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->size, 18446744073709551615u);
  EXPECT_FALSE(mail::parse_stat_line("2 -1"));
}

TEST_F(Pop3Scripted, OddListingAndBodies) {
  Pop3Script s;
  s.replies["LIST"] = "+OK\r\n1 100\r\n3 300\r\n.\r\n";
  // "2" has no id and "2x" is no number, so both lines are skipped and message 2 disappears.
  // Message 4 is listed here but not in LIST.
  s.replies["UIDL"] = "+OK\r\n1 uno\r\n2\r\n2x dos\r\n3 tres\r\n4 cuatro\r\n.\r\n";
  // Dot-stuffing: ".." becomes ".", ".a" becomes "a", and only a lone "." ends the message.
  s.replies["RETR 1"] = "+OK\r\nSubject: uno\r\n\r\n..\r\n.a\r\n.\r\n";
  s.replies["RETR 4"] = "+OK\r\nSubject: cuatro\r\n\r\nx\r\n.\r\n";
  LoopbackServer server(play(s));
  // "tres" is passed as already known: it still appears in uids, but only messages 1 and 4 are
  // retrieved.
  Json r = mail::mail_pop3_sync(fake.app, args(server.port()), {mail::uidl_hashes("tres")});
  EXPECT_EQ(r["uids"], (Json{mail::uidl_hashes("uno"), mail::uidl_hashes("tres"), mail::uidl_hashes("cuatro")}));
  ASSERT_EQ(r["messages"].size(), 2u);
  EXPECT_EQ(r["messages"][0]["size"], 100);  // from LIST
  EXPECT_EQ(r["messages"][0]["parsed"]["text"], ".\r\na\r\n");
  EXPECT_EQ(r["messages"][1]["number"], 4);
  // Without a LIST size the received bytes are counted, after unstuffing and without the final dot
  // line: 22 here.
  EXPECT_EQ(r["messages"][1]["size"], std::string("Subject: cuatro\r\n\r\nx\r\n").size());  // no LIST line
  EXPECT_TRUE(r["remaining"].empty());
}

TEST_F(Pop3Scripted, Refusals) {
  Pop3Script bad_pass;
  // A refused PASS is reported as "auth:", while a bad greeting or a refused UIDL further down is
  // "protocol:".
  bad_pass.replies["PASS clave"] = "-ERR [AUTH] nope\r\n";
  LoopbackServer refusing(play(bad_pass));
  EXPECT_EQ(failure([&] { mail::mail_pop3_sync(fake.app, args(refusing.port()), {}); }), "auth: -ERR [AUTH] nope");

  Pop3Script greeting;
  greeting.greeting = "-ERR busy\r\n";
  LoopbackServer busy(play(greeting));
  EXPECT_EQ(failure([&] { mail::mail_pop3_sync(fake.app, args(busy.port()), {}); }),
            "protocol: el saludo no fue +OK: -ERR busy");

  Pop3Script no_uidl;
  no_uidl.replies["UIDL"] = "-ERR no UIDL here\r\n";
  LoopbackServer old(play(no_uidl));
  EXPECT_EQ(failure([&] { mail::mail_pop3_sync(fake.app, args(old.port()), {}); }), "protocol: -ERR no UIDL here");

  // An OAuth account is refused before any connection (the port refuses).
  mail::Tokens t;
  t.provider = "google";
  t.client_id = "c";
  t.access_token = "tok";
  // Valid for another hour, so the refusal comes from the kind of credential and not from an
  // expired token.
  t.expires_at = mail::unix_now() + 3600;
  mail::credential_set(fake.keyring, "oauth:google:ana@x", mail::serialize_tokens(t));
  EXPECT_EQ(failure([&] { mail::mail_pop3_sync(fake.app, args(unused_port(), "oauth:google:ana@x"), {}); }),
            "auth: POP3 no entra con un token de OAuth: elegí IMAP, o una contraseña de aplicación");
}

TEST_F(Pop3Scripted, ForgetCountsOnlyWhatQuitConfirmed) {
  Pop3Script s;
  s.replies["UIDL"] = "+OK\r\n1 uno\r\n2 dos\r\n3 tres\r\n.\r\n";
  // One refusal out of three: messages 1 and 3 are still deleted, which gives the count of 2.
  s.replies["DELE 2"] = "-ERR already gone\r\n";
  auto wanted = std::vector<uint64_t>{mail::uidl_hashes("uno"), mail::uidl_hashes("dos"), mail::uidl_hashes("tres")};
  LoopbackServer server(play(s));
  EXPECT_EQ(mail::mail_pop3_forget(fake.app, args(server.port()), wanted), 2);

  s.drop_at_quit = true;  // the deletions never took effect
  LoopbackServer dropping(play(s));
  EXPECT_EQ(mail::mail_pop3_forget(fake.app, args(dropping.port()), wanted), 0);
  std::string sent = dropping.last_received();
  // The refused DELE 2 does not cut the run short: DELE 3 and QUIT still follow it, in that order.
  EXPECT_NE(sent.find("DELE 1\r\nDELE 2\r\nDELE 3\r\nQUIT\r\n"), std::string::npos) << sent;
}

}  // namespace
}  // namespace pelmora::testing
