// IDLE watchers: events, back-off, renewal, stop; against a scripted server and Dovecot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>

#include "app/command_error.h"
#include "auth/credentials.h"
#include "auth/oauth_tokens.h"
#include "commands/mail_watch.h"
#include "imap/fake_imap_server.h"
#include "imap/imap_fixture.h"
#include "imap/oauth_dovecot_fixture.h"
#include "mail/imap/idle.h"
#include "mail/sasl.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;
using mail::WatchTiming;

// One watch event cut down to what the tests compare. The detail is null for a plain "idle" and
// holds the error text for "reconnecting".
struct WatchState {
  std::string state;
  Json detail;
};

// Takes a fresh reading of the recorded events at each call and keeps their order. Events for
// another account, another target or another name are passed over.
std::vector<WatchState> watch_events(FakeApp& fake, const std::string& account = "acc") {
  std::vector<WatchState> out;
  for (const auto& e : fake.shell.events()) {
    if (e.event != "mail://watch" || e.target != "*" || e.payload["accountId"] != account) continue;
    out.push_back({e.payload["state"], e.payload["detail"]});
  }
  return out;
}

// Same filter and order as watch_events, so an index found here fits there too, as long as no
// event came in between the two calls.
std::vector<std::string> states(FakeApp& fake, const std::string& account = "acc") {
  std::vector<std::string> out;
  for (const auto& e : watch_events(fake, account)) out.push_back(e.state);
  return out;
}

// Polls every 10 ms, since the watcher works on its own thread. The condition is asked once more
// after the deadline, so a change during the last sleep still counts. A timeout gives false, and
// the caller decides what to print.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

std::size_t count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
}

// Records the watcher's waits: each slice with the number of "reconnecting" events
// seen when it was asked for, so slices group into waits.
struct WaitLog {
  // The watcher's thread adds slices while the test's thread reads them; both readers below take
  // this lock.
  std::mutex mutex;
  std::vector<std::pair<std::size_t, std::chrono::milliseconds>> slices;
  // Adds up neighbouring slices that share a "reconnecting" count. Twenty slices of 100 ms at
  // count 1 followed by fifty at count 2 come out as 2000 ms and 5000 ms. A wait still under way
  // shows up with only the part asked for so far.
  std::vector<std::chrono::milliseconds> waits() {
    std::lock_guard lock(mutex);
    std::vector<std::chrono::milliseconds> out;
    // A count no slice can have, so the first slice always opens a group and out.back() is never
    // called on an empty list.
    std::size_t group = SIZE_MAX;
    for (auto [g, d] : slices) {
      if (g != group) out.push_back(0ms), group = g;
      out.back() += d;
    }
    return out;
  }
  // Lets a test check that a long wait is cut into short slices, which is what lets a stop take
  // effect soon.
  std::chrono::milliseconds largest_slice() {
    std::lock_guard lock(mutex);
    std::chrono::milliseconds m{0};
    for (auto [g, d] : slices) m = std::max(m, d);
    return m;
  }
};

// Runs watchers against a fake app whose waits are written down instead of slept, so back-offs of
// a minute pass at once. Renewal is shortened to 300 ms, because that timing is spent in real IDLE
// rounds.
class Watcher : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.keyring.set("Pelmora", "account:ana@x", "pw");
    WatchTiming timing;
    timing.idle_renewal = 300ms;
    timing.sleep = [this](std::chrono::milliseconds d) {
      // Counted before the lock is taken, so the log is not held while the shell's events are
      // read. This runs on the watcher's thread.
      std::size_t reconnecting = count(states(fake), "reconnecting");
      std::lock_guard lock(log.mutex);
      log.slices.emplace_back(reconnecting, d);
    };
    fake.states.watchers.set_timing_for_tests(timing);
  }
  // The sleep function above uses this fixture's log and fake app, so every watcher must have
  // ended before they are destroyed. Stopping an account that a test has already stopped only
  // returns false.
  void TearDown() override {
    mail::mail_watch_stop(fake.app, "acc");
    EXPECT_TRUE(fake.states.watchers.wait_all_ended(20s));
  }
  // A connection without TLS to a server on this machine; the reference is the keyring entry that
  // SetUp fills.
  mail::MailServerArgs args(uint16_t port) { return {{"127.0.0.1", port, "none"}, "ana@x", "account:ana@x"}; }

  TempDir dir;
  FakeApp fake{dir.path()};
  WaitLog log;
};

TEST(WatcherWaits, SlicedWaitChecksTheFlagBeforeEachSlice) {
  std::atomic<bool> stop{false};
  std::vector<std::chrono::milliseconds> slices;
  WatchTiming timing;
  timing.sleep = [&](std::chrono::milliseconds d) { slices.push_back(d); };
  // A wait that is no multiple of the slice ends with the remainder: 250 ms is 100, 100 and 50.
  EXPECT_TRUE(mail::sliced_wait(250ms, stop, timing));
  EXPECT_EQ(slices, (std::vector<std::chrono::milliseconds>{100ms, 100ms, 50ms}));

  slices.clear();
  // The flag goes up during the third slice. The full 60 s would take 600 slices, but the check
  // before the fourth ends the wait with false.
  timing.sleep = [&](std::chrono::milliseconds d) {
    slices.push_back(d);
    if (slices.size() == 3) stop = true;
  };
  EXPECT_FALSE(mail::sliced_wait(60s, stop, timing));
  EXPECT_EQ(slices.size(), 3u);

  // The table starts at 2 s and reaches 60 s at index 4; higher attempt numbers stay on that last
  // value instead of running past the end.
  EXPECT_EQ(mail::backoff_for(timing, 0), 2000ms);
  EXPECT_EQ(mail::backoff_for(timing, 4), 60000ms);
  EXPECT_EQ(mail::backoff_for(timing, 40), 60000ms);
}

TEST_F(Watcher, IdleArrivedRenewalByeAndStop) {
  FakeImapServer server;
  std::atomic<int> idles{0};
  std::atomic<int> dones{0};
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (command != "IDLE") return false;
    // Counts over all connections, so the script follows the order of IDLE commands and not the
    // session they came in. Removals and flag changes precede the EXISTS in round 1, and the
    // single "arrived" expected below shows that they are not taken for new mail.
    int n = ++idles;
    FakeImapServer::reply(peer, "+ idling");
    if (n == 1) {
      FakeImapServer::reply(peer, "* 3 EXPUNGE");
      FakeImapServer::reply(peer, "* 2 FETCH (FLAGS (\\Seen))");
      FakeImapServer::reply(peer, "* 4 EXISTS");
    } else if (n == 3) {
      FakeImapServer::reply(peer, "* BYE Server shutting down");
      ::shutdown(peer.fd(), SHUT_RDWR);  // the server goes away: no completion
      return true;
    }
    // Rounds that are not cut off wait here for the client to end its IDLE, either at the renewal
    // or because of a stop.
    if (peer.read_line() == "DONE") ++dones;
    FakeImapServer::reply(peer, tag + " OK Idle completed");
    return true;
  });
  EXPECT_EQ(mail::mail_watch_start(fake.app, "acc", args(server.port())), nullptr);
  // A renewal sends no new "idle": rounds 1 to 3 share one connection and one event. The second
  // "idle" therefore means that the watcher has connected again after the BYE.
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "idle") == 2; })) << ::testing::PrintToString(states(fake));
  EXPECT_EQ(mail::mail_watch_stop(fake.app, "acc"), true);
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "stopped") == 1; }));

  auto events = watch_events(fake);
  std::vector<std::string> seen = states(fake);
  // IDLE 1 brings news, IDLE 2 ends quietly at the renewal, IDLE 3 meets BYE.
  ASSERT_GE(seen.size(), 5u);
  // Only the first four are fixed. Rounds after the reconnection could add events before the stop,
  // so the end is checked apart.
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
            (std::vector<std::string>{"idle", "arrived", "reconnecting", "idle"}));
  EXPECT_EQ(seen.back(), "stopped");
  EXPECT_EQ(events[2].detail, "protocol: * BYE Server shutting down");
  EXPECT_TRUE(events[0].detail.is_null());
  EXPECT_GE(dones.load(), 2);
  // The dropped connection is tried again after 2 s (counted anew after "idle").
  EXPECT_EQ(log.waits().at(0), 2000ms);
}

TEST_F(Watcher, BackOffAfterRefusedLogins) {
  FakeImapServer server;
  server.rules.push_back(FakeImapServer::Rule([](ServerPeer& peer, const std::string& tag, const std::string& c) {
    if (!c.starts_with("LOGIN")) return false;
    FakeImapServer::reply(peer, tag + " NO [AUTHENTICATIONFAILED] no");
    return true;
  }));
  mail::mail_watch_start(fake.app, "acc", args(server.port()));
  // Seven and not six: a wait is complete only once the next attempt has failed, so the seventh
  // event closes the sixth wait.
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "reconnecting") >= 7; }));
  mail::mail_watch_stop(fake.app, "acc");
  ASSERT_TRUE(fake.states.watchers.wait_all_ended(20s));
  auto waits = log.waits();
  ASSERT_GE(waits.size(), 6u);
  // The last wait repeats, showing that the back-off stays at its longest value while logins go on
  // being refused.
  EXPECT_EQ(std::vector<std::chrono::milliseconds>(waits.begin(), waits.begin() + 6),
            (std::vector<std::chrono::milliseconds>{2000ms, 5000ms, 15000ms, 30000ms, 60000ms, 60000ms}));
  EXPECT_LE(log.largest_slice(), 100ms);
  auto events = watch_events(fake);
  // The detail joins the kind of failure to the server's tagged line, so a user can be shown the
  // server's own words.
  EXPECT_EQ(events[0].detail, "auth: A1 NO [AUTHENTICATIONFAILED] no");
  EXPECT_EQ(states(fake).back(), "stopped");
}

// A server that lets us in but refuses IDLE is tried less and less often, like a refused
// login; once IDLE is accepted, a later loss is tried again after the first wait.
TEST_F(Watcher, RefusedIdleBacksOffAndAnAcceptedIdleCountsAnew) {
  FakeImapServer server;
  std::atomic<int> idles{0};
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& c) {
    if (c != "IDLE") return false;
    const int n = ++idles;
    // Four refusals climb through four waits. The fifth IDLE is accepted and then lost, and from
    // the sixth on the connection holds.
    if (n <= 4) {
      FakeImapServer::reply(peer, tag + " BAD unknown command");
    } else if (n == 5) {
      FakeImapServer::reply(peer, "+ idling");
      FakeImapServer::reply(peer, "* BYE going away");
      ::shutdown(peer.fd(), SHUT_RDWR);
    } else {
      FakeImapServer::reply(peer, "+ idling");
      if (peer.read_line()) FakeImapServer::reply(peer, tag + " OK Idle completed");
    }
    return true;
  });
  mail::mail_watch_start(fake.app, "acc", args(server.port()));
  // The sixth IDLE can only come after the fifth wait has ended, so by then the log holds all five
  // waits in full.
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "reconnecting") == 5 && idles.load() >= 6; }))
      << ::testing::PrintToString(states(fake));
  mail::mail_watch_stop(fake.app, "acc");
  ASSERT_TRUE(fake.states.watchers.wait_all_ended(20s));
  // The climb 2, 5, 15, 30 s is broken by the accepted IDLE, so the next loss waits 2 s and not 60
  // s. A successful login alone must not reset it, or a server without IDLE would be called every
  // 2 s.
  EXPECT_EQ(log.waits(), (std::vector<std::chrono::milliseconds>{2000ms, 5000ms, 15000ms, 30000ms, 2000ms}));
  // Index 1, because here one event comes before the first "reconnecting", while a refused login
  // reports it as the very first event.
  EXPECT_EQ(watch_events(fake)[1].detail, "protocol: A4 BAD unknown command");
}

TEST_F(Watcher, StartTwiceReplacesAndStopAnswers) {
  FakeImapServer server;
  // An account without a watcher is not an error; the answer false just says that there was
  // nothing to stop.
  EXPECT_EQ(mail::mail_watch_stop(fake.app, "nobody"), false);
  mail::mail_watch_start(fake.app, "acc", args(server.port()));
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "idle") == 1; }));
  // Starting again under the same account name must not leave two watchers running.
  mail::mail_watch_start(fake.app, "acc", args(server.port()));
  // The first ends when its IDLE cycle ends; the second reaches IDLE.
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "stopped") == 1 && count(states(fake), "idle") == 2; }));
  // The first stop takes the watcher off the register at once, so a second finds none, even though
  // the thread may still be finishing its IDLE. The "stopped" event comes later, hence the wait.
  EXPECT_EQ(mail::mail_watch_stop(fake.app, "acc"), true);
  EXPECT_EQ(mail::mail_watch_stop(fake.app, "acc"), false);
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "stopped") == 2; }));
}

TEST_F(Watcher, StartRefusals) {
  // Gives the text of the refusal, or "(none)" when the start succeeds, so a missing refusal shows
  // as a plain mismatch.
  auto failure = [&](const mail::MailServerArgs& m) {
    try {
      mail::mail_watch_start(fake.app, "acc", m);
    } catch (const Failure& e) {
      return std::string(e.what());
    }
    return std::string("(none)");
  };
  // Nothing listens on this port. Both refusals are about the credential and come from the start
  // call itself, not from a connection attempt.
  auto m = args(unused_port());
  m.reference = "  ";
  EXPECT_EQ(failure(m), "config: el buzón no tiene credencial guardada");
  m.reference = "account:nadie@x";
  EXPECT_EQ(failure(m), "config: el llavero no tiene la clave de este buzón");
  // A refused start throws to its caller and sends no event, so the page does not hear of a
  // watcher that never ran.
  EXPECT_TRUE(states(fake).empty());
}

// An OAuth watcher signs in with the grant as it stands at each login, so a token
// refreshed meanwhile is picked up instead of failing forever.
TEST_F(Watcher, OAuthWatcherResolvesItsTokenBeforeEachLogin) {
  auto store = [&](const std::string& token) {
    mail::Tokens grant;
    grant.provider = "google";
    grant.client_id = "cid";
    grant.access_token = token;
    // The clock counts milliseconds and the grant seconds. One hour ahead keeps the grant valid on
    // this side, so the refusal below comes from the server alone.
    grant.expires_at = static_cast<uint64_t>(fake.clock.now / 1000 + 3600);
    mail::credential_set(fake.keyring, "oauth:google:ana@x", mail::serialize_tokens(grant));
  };
  store("tok1");
  FakeImapServer server;
  server.capability = "IMAP4rev1 IDLE AUTH=XOAUTH2";
  server.rules.push_back([](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (command != "AUTHENTICATE XOAUTH2") return false;
    FakeImapServer::reply(peer, "+");
    // Only the response made from "tok2" is let in; every login with the first token fails,
    // however often it is tried.
    bool fresh = peer.read_line() == mail::xoauth2_initial_response("ana@x", "tok2");
    FakeImapServer::reply(peer, tag + (fresh ? " OK welcome" : " NO [AUTHENTICATIONFAILED] expired"));
    return true;
  });
  mail::MailServerArgs m = args(server.port());
  m.reference = "oauth:google:ana@x";
  mail::mail_watch_start(fake.app, "acc", m);
  // At least one, not exactly one: waits take no time here, so several attempts with the old token
  // may fail before the new one is stored.
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "reconnecting") >= 1; }));
  store("tok2");
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "idle") == 1; })) << ::testing::PrintToString(states(fake));
  EXPECT_EQ(watch_events(fake)[0].detail, "auth: A2 NO [AUTHENTICATIONFAILED] expired");
}

// The real thing: Dovecot delivers and kicks.
class WatcherDovecot : public Watcher {
 protected:
  // The base must run first, since it sets the timing; this only adds the password of the account
  // that Dovecot knows.
  void SetUp() override {
    Watcher::SetUp();
    fake.keyring.set("Pelmora", "account:pelmora", DovecotServer::kPassword);
  }
  // The certificate file comes from the server, so the server is declared first. TearDown runs
  // before either is destroyed, which means the watcher has ended while Dovecot is still up.
  DovecotServer dovecot;
  ScopedCertFile certs{dovecot.ca_file().string()};
};

TEST_F(WatcherDovecot, ArrivedAfterDeliveryAndReconnectingAfterKick) {
  mail::mail_watch_start(fake.app, "acc", dovecot_args(dovecot.imaps_port, "tls"));
  // The letter is delivered only after "idle", so its arrival is news within the IDLE and not part
  // of the mailbox as first opened.
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "idle") == 1; })) << ::testing::PrintToString(states(fake));
  dovecot.deliver("INBOX", sample_message(1));
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "arrived") == 1; })) << ::testing::PrintToString(states(fake));
  dovecot.doveadm(std::string("kick ") + DovecotServer::kUser);
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "reconnecting") == 1; }));
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "idle") == 2; }));
  EXPECT_EQ(mail::mail_watch_stop(fake.app, "acc"), true);
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "stopped") == 1; }));
  auto events = watch_events(fake);
  auto seen = states(fake);
  // The exact list also shows that one delivery makes one event and that the reconnection does not
  // announce the old letter again.
  EXPECT_EQ(seen, (std::vector<std::string>{"idle", "arrived", "reconnecting", "idle", "stopped"}));
  // The BYE, or the failed "DONE" after it when the server closed first (it replaces the BYE).
  std::string detail = events[2].detail.get<std::string>();
  EXPECT_TRUE(detail.starts_with("protocol: * BYE") || detail.starts_with("unreachable: ")) << detail;
}

// An OAuth account watches with its token; an expired token is a failed attempt, not the end.
class WatcherOAuthDovecot : public Watcher, protected OAuthDovecot {};

TEST_F(WatcherOAuthDovecot, WatchesWithTheTokenAndRetriesARefusedOne) {
  fake.clock.now = real_time_ms();
  // The server is told of "tok-valido" only, so the token stored next is refused at login.
  oauth.grant("tok-valido", DovecotServer::kUser);
  mail::credential_set(fake.keyring, kOAuthReference, stored_grant("tok-vencido", 3600));
  mail::mail_watch_start(fake.app, "acc", oauth_args(dovecot.imaps_port, "tls"));
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "reconnecting") >= 1; }));
  EXPECT_EQ(watch_events(fake)[0].detail, "auth: A2 NO [AUTHENTICATIONFAILED] Authentication failed.");

  // Swapped while the watcher runs. No new start is needed, because the next attempt reads the
  // keyring again.
  mail::credential_set(fake.keyring, kOAuthReference, stored_grant("tok-valido", 3600));
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "idle") == 1; })) << ::testing::PrintToString(states(fake));
  dovecot.deliver("INBOX", sample_message(1));
  ASSERT_TRUE(wait_for([&] { return count(states(fake), "arrived") == 1; })) << ::testing::PrintToString(states(fake));
}

}  // namespace
}  // namespace pelmora::testing
