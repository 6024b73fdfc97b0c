// A POP3 session kept between the calls of a run, against a scripted server for what a
// real one does not do on demand: a connection dropped while kept, a refusal on a kept
// session, and logins that must not share a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

#include "app/command_error.h"
#include "auth/credentials.h"
#include "commands/mail_pop3.h"
#include "commands/pop3_sessions.h"
#include "fakes/fake_app.h"
#include "mail/pop3.h"
#include "servers/loopback_server.h"

namespace pelmora::testing {
namespace {

// A mailbox of `count` messages "1 uid-1"...; every line a client sends is logged as
// "<connection> <line>" in one order across connections.
struct KeptScript {
  // One more than a batch of 60, so a first call leaves one message over and its session is kept.
  int count = 61;
  // Messages are numbered from 1, so 0 here or in the next field turns that behaviour off.
  int drop_after_retr = 0;  // on the first connection: closes right after this RETR's answer
  int refuse_retr = 0;      // on the first connection: this RETR gets -ERR
  // Guards the log and the connection counter, which the server's side writes while the test
  // reads. The settings above are read without it, so set them before the first connection.
  std::mutex mutex;
  std::vector<std::string> log;
  int connections = 0;

  // Returns a copy, so callers can search it without holding the lock.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    return log;
  }
  // The position of a logged line, or -1.
  long position(const std::string& entry) {
    auto all = lines();
    auto it = std::find(all.begin(), all.end(), entry);
    return it == all.end() ? -1 : it - all.begin();
  }
  std::vector<std::string> of(int connection) {
    std::vector<std::string> out;
    // The space is part of the prefix: without it, connection 1 would also match the lines of
    // connection 10.
    std::string prefix = std::to_string(connection) + " ";
    for (const std::string& l : lines())
      if (l.starts_with(prefix)) out.push_back(l.substr(prefix.size()));
    return out;
  }

  // The returned script points back at this object, which must therefore outlive the server that
  // runs it.
  LoopbackServer::Script script() {
    return [this](ServerPeer& peer) {
      int me = 0;
      {
        std::lock_guard lock(mutex);
        me = ++connections;
      }
      peer.send("+OK ready\r\n");
      while (auto line = peer.read_line()) {
        {
          std::lock_guard lock(mutex);
          // Logged before the answer goes out, so a client that has its answer can count on the
          // line being in the log.
          log.push_back(std::to_string(me) + " " + *line);
        }
        if (*line == "QUIT") {
          peer.send("+OK bye\r\n");
          return;
        }
        if (*line == "LIST" || *line == "UIDL") {
          std::string answer = "+OK\r\n";
          // For message 2 this adds "2 30" to a LIST and "2 uid-2" to a UIDL.
          for (int i = 1; i <= count; ++i)
            answer += std::to_string(i) + (*line == "LIST" ? " 30" : " uid-" + std::to_string(i)) + "\r\n";
          peer.send(answer + ".\r\n");
        } else if (line->starts_with("RETR ")) {
          int n = std::stoi(line->substr(5));
          // Limited to the first connection, so that a login made after the refusal can fetch the
          // same message.
          if (me == 1 && n == refuse_retr) {
            peer.send("-ERR gone\r\n");
            // The connection stays open after the refusal; ending the session is left to the
            // client.
            continue;
          }
          peer.send("+OK\r\nSubject: m" + std::to_string(n) + "\r\n\r\nx\r\n.\r\n");
          // The message was sent whole, so the client's call succeeds and the loss only shows when
          // the session is used again.
          if (me == 1 && n == drop_after_retr) return;
        } else {
          // USER, PASS and STAT all end up here. STAT gets no totals, so the messages are known
          // from LIST and UIDL alone.
          peer.send("+OK\r\n");
        }
      }
    };
  }
};

class Pop3KeptScripted : public ::testing::Test {
 protected:
  Pop3KeptScripted() { mail::credential_set(fake.keyring, "account:ana", "clave"); }
  mail::MailServerArgs args(const std::string& reference = "account:ana") {
    return {{"127.0.0.1", server.port(), "none"}, "ana", reference};
  }
  Json sync(const std::vector<uint64_t>& known = {}, const std::string& reference = "account:ana") {
    return mail::mail_pop3_sync(fake.app, args(reference), known);
  }
  // Works out the ids as the client does, from the UIDL text, so a test can state what is known
  // without reading an earlier reply.
  static std::vector<uint64_t> first_ids(int n) {
    std::vector<uint64_t> ids;
    for (int i = 1; i <= n; ++i) ids.push_back(mail::uidl_hashes("uid-" + std::to_string(i)));
    return ids;
  }
  // Declared before the server, whose script uses it, and so destroyed after it.
  KeptScript s;
  LoopbackServer server{s.script()};
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(Pop3KeptScripted, TheNextCallOfTheRunStartsAtStatOnTheKeptSession) {
  Json first = sync();
  ASSERT_EQ(first["messages"].size(), 60u);
  EXPECT_EQ(first["remaining"].size(), 1u);
  Json second = sync(first_ids(60));
  ASSERT_EQ(second["messages"].size(), 1u);
  EXPECT_EQ(second["messages"][0]["parsed"]["subject"], "m61");
  EXPECT_EQ(server.accepted(), 1);
  std::vector<std::string> wire = s.of(1);
  // The second call's whole exchange: no USER or PASS before its STAT, and QUIT because nothing
  // remains after message 61.
  std::vector<std::string> tail(wire.end() - 5, wire.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"STAT", "LIST", "UIDL", "RETR 61", "QUIT"}));
  EXPECT_EQ(std::count(wire.begin(), wire.end(), "PASS clave"), 1);
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);
}

TEST_F(Pop3KeptScripted, AKeptSessionTheServerDroppedIsReplacedByAFreshLogin) {
  // Message 60 is the last of the first batch, so the first call completes and the connection is
  // lost while kept.
  s.drop_after_retr = 60;
  ASSERT_EQ(sync()["messages"].size(), 60u);
  Json second = sync(first_ids(60));
  ASSERT_EQ(second["messages"].size(), 1u);
  EXPECT_EQ(second["messages"][0]["parsed"]["subject"], "m61");
  EXPECT_EQ(server.accepted(), 2);
  // The replacement goes through a full login and listing, and the caller sees no error.
  EXPECT_EQ(s.of(2), (std::vector<std::string>{"USER ana", "PASS clave", "STAT", "LIST", "UIDL", "RETR 61", "QUIT"}));
}

TEST_F(Pop3KeptScripted, AFailureOnAKeptSessionFailsTheCallAndEndsTheSession) {
  // Message 61 is only asked for by the second call, on the kept session. Unlike a lost
  // connection, a refusal is an answer, so the call fails instead of logging in again.
  s.refuse_retr = 61;
  ASSERT_EQ(sync()["messages"].size(), 60u);
  try {
    sync(first_ids(60));
    ADD_FAILURE() << "a refused RETR passed";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "protocol: -ERR gone");
  }
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);
  EXPECT_EQ(s.position("1 QUIT"), -1);  // released without QUIT, as after any failure
  // Works because this is connection 2, where the refusal no longer applies.
  ASSERT_EQ(sync(first_ids(60))["messages"].size(), 1u);
  EXPECT_EQ(server.accepted(), 2);
}

TEST_F(Pop3KeptScripted, ADifferentCredentialNeverTakesTheKeptSession) {
  struct Case {
    const char* what;
    std::function<void(FakeApp&)> change;
    std::string reference;
    std::string pass;
  } cases[] = {
      {"a new secret under the same reference",
       [](FakeApp& f) { mail::credential_set(f.keyring, "account:ana", "otra clave"); }, "account:ana",
       "PASS otra clave"},
      {"another reference with the same secret",
       [](FakeApp& f) { mail::credential_set(f.keyring, "account:ana-2", "clave"); }, "account:ana-2", "PASS clave"},
  };
  int connection = 0;
  for (const Case& c : cases) {
    // Puts back the secret that the first case replaced.
    mail::credential_set(fake.keyring, "account:ana", "clave");
    ASSERT_EQ(sync()["messages"].size(), 60u) << c.what;
    ++connection;
    c.change(fake);
    // With no known ids this fetches 60 of 61 again, so it leaves a kept session of its own
    // behind.
    ASSERT_EQ(sync({}, c.reference)["messages"].size(), 60u) << c.what;
    ++connection;
    ASSERT_EQ(server.accepted(), connection) << c.what;
    // The check below reads the second line, PASS, which follows USER.
    ASSERT_GE(s.of(connection).size(), 2u) << c.what;
    EXPECT_EQ(s.of(connection)[1], c.pass) << c.what;
    // The kept one ended before the new login, so a server that locks the mailbox lets it in.
    long quit = s.position(std::to_string(connection - 1) + " QUIT");
    // Needed before the comparison: a missing QUIT gives -1, which would count as earlier than any
    // login.
    EXPECT_NE(quit, -1) << c.what;
    EXPECT_LT(quit, s.position(std::to_string(connection) + " USER ana")) << c.what;
    // Lets go of the session the second call kept, so the next case starts with a login of its own
    // and the connection count holds.
    fake.states.pop3_sessions.release_place(mail::pop3_place(args().server, "ana"));
  }
}

}  // namespace
}  // namespace pelmora::testing
