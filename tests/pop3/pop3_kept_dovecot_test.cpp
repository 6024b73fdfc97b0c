// A POP3 session kept between the calls of a run, against Dovecot on loopback: one login
// for a run, new mail seen by the next run, deletions at the kept session's QUIT, the
// session ended when idle or when its credential goes, and a server that locks the
// mailbox per session serving concurrent calls and a login probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "auth/credentials.h"
#include "commands/mail_accounts.h"
#include "commands/mail_credentials.h"
#include "commands/mail_pop3.h"
#include "fakes/test_support.h"
#include "imap/imap_fixture.h"
#include "mail/pop3.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

std::vector<uint64_t> ids(const Json& list) { return list.get<std::vector<uint64_t>>(); }

class Pop3KeptDovecot : public ::testing::Test {
 protected:
  explicit Pop3KeptDovecot(std::string extra_config = "")
      : dovecot(DovecotOptions{.protocols = {"imap", "pop3"}, .extra_config = std::move(extra_config)}) {
    mail::credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword);
  }
  // Through a relay that records what we send (plain POP3; Dovecot allows it on loopback).
  mail::MailServerArgs args() { return {{"127.0.0.1", relay.port(), "none"}, DovecotServer::kUser, "account:pelmora"}; }
  Json sync(const std::vector<uint64_t>& known) { return mail::mail_pop3_sync(fake.app, args(), known); }
  std::size_t sent(const std::string& word) { return relay.lines_with(word).size(); }

  ScopedCertFile trust{test_ca("trusted").ca_file};
  DovecotServer dovecot;
  RecordingRelay relay{dovecot.pop3_port};
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(Pop3KeptDovecot, ARunOfCallsLogsInOnceAndEndsWithQuit) {
  dovecot.seed("INBOX", sample_messages(1, 150));
  std::vector<uint64_t> known;
  std::vector<std::string> firsts;
  int calls = 0;
  for (;;) {
    Json r = sync(known);
    ++calls;
    EXPECT_EQ(r["uids"].size(), 150u);
    firsts.push_back(r["messages"][0]["parsed"]["subject"]);
    for (const Json& m : r["messages"]) known.push_back(m["uid"]);
    if (r["remaining"].empty()) break;
    EXPECT_EQ(r["remaining"].size(), 150 - known.size());
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(firsts, (std::vector<std::string>{"Mensaje 1", "Mensaje 61", "Mensaje 121"}));
  EXPECT_EQ(known.size(), 150u);
  EXPECT_EQ(sent("PASS"), 1u);
  EXPECT_EQ(sent("STAT"), 3u);
  EXPECT_EQ(sent("QUIT"), 1u);  // the run's last call ends the session
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);
}

TEST_F(Pop3KeptDovecot, MailThatArrivesDuringARunComesWithTheNextFetch) {
  dovecot.seed("INBOX", sample_messages(1, 70));
  Json first = sync({});
  std::vector<uint64_t> known = ids(first["uids"]);
  known.resize(60);
  dovecot.seed("INBOX", sample_messages(71, 1));
  Json second = sync(known);  // the run's session: the mailbox as it was when it logged in
  EXPECT_EQ(second["messages"].size(), 10u);
  EXPECT_EQ(second["uids"].size(), 70u);
  EXPECT_TRUE(second["remaining"].empty());
  Json third = sync(ids(second["uids"]));  // a new fetch logs in again
  ASSERT_EQ(third["messages"].size(), 1u);
  EXPECT_EQ(third["messages"][0]["parsed"]["subject"], "Mensaje 71");
  EXPECT_EQ(sent("PASS"), 2u);
}

TEST_F(Pop3KeptDovecot, ForgetUsesTheKeptSessionAndDeletesAtItsQuit) {
  dovecot.seed("INBOX", sample_messages(1, 150));
  std::vector<uint64_t> all = ids(sync({})["uids"]);
  EXPECT_EQ(mail::mail_pop3_forget(fake.app, args(), {all[0], all[100]}), 2);
  EXPECT_EQ(sent("PASS"), 1u);
  EXPECT_EQ(sent("QUIT"), 1u);
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);
  std::vector<uint64_t> left = ids(sync(all)["uids"]);
  EXPECT_EQ(left.size(), 148u);
  EXPECT_EQ(std::count(left.begin(), left.end(), all[0]) + std::count(left.begin(), left.end(), all[100]), 0);
}

TEST_F(Pop3KeptDovecot, AKeptSessionEndsWithQuitWhenIdleOrWhenItsCredentialGoes) {
  dovecot.seed("INBOX", sample_messages(1, 61));
  fake.states.pop3_sessions.set_timing({200ms, 10min});
  ASSERT_EQ(sync({})["remaining"].size(), 1u);
  EXPECT_TRUE(eventually([&] { return sent("QUIT") == 1; }));
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);

  fake.states.pop3_sessions.set_timing({10min, 10min});
  ASSERT_EQ(sync({})["remaining"].size(), 1u);
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 1u);
  mail::mail_credential_delete(fake.app, "account:pelmora");  // the account is removed
  EXPECT_TRUE(eventually([&] { return sent("QUIT") == 2; }));
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);
  EXPECT_EQ(sent("PASS"), 2u);
}

// Dovecot with one POP3 session per mailbox at a time, as many servers run.
class Pop3KeptLockingDovecot : public Pop3KeptDovecot {
 protected:
  Pop3KeptLockingDovecot() : Pop3KeptDovecot("pop3_lock_session = yes\n") {}
};

TEST_F(Pop3KeptLockingDovecot, ConcurrentCallsOfOneAccountTakeTurnsOnOneSession) {
  dovecot.seed("INBOX", sample_messages(1, 150));
  auto call = [&] { return sync({}); };
  auto a = std::async(std::launch::async, call);
  auto b = std::async(std::launch::async, call);
  Json first = a.get(), second = b.get();
  EXPECT_EQ(first["messages"].size(), 60u);
  EXPECT_EQ(second["messages"].size(), 60u);
  EXPECT_EQ(sent("PASS"), 1u);  // the second call took the session the first kept
}

TEST_F(Pop3KeptLockingDovecot, ALoginProbeGetsInWhileASessionIsKept) {
  dovecot.seed("INBOX", sample_messages(1, 61));
  ASSERT_EQ(sync({})["remaining"].size(), 1u);
  Json check = mail::mail_account_check(fake.app, "pop3", args());
  EXPECT_EQ(check["ok"], true) << check.dump();
  EXPECT_EQ(fake.states.pop3_sessions.kept_count(), 0u);
}

}  // namespace
}  // namespace pelmora::testing
