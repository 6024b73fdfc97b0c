// A server that answers every IDLE with news: the page hears one "arrived" per
// account until it has synced that account, then at most one more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "commands/mail_imap.h"
#include "commands/mail_watch.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "imap/fake_imap_server.h"
#include "mail/imap/idle.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

std::size_t arrivals(FakeApp& fake) {
  std::size_t n = 0;
  for (const auto& e : fake.shell.events())
    if (e.event == "mail://watch" && e.payload["state"] == "arrived") ++n;
  return n;
}

TEST(IdleCoalescing, OneArrivedWaitsForThePagesSyncOfThatAccount) {
  TempDir dir;
  FakeApp fake{dir.path()};
  fake.keyring.set("Pelmora", "account:ana@x", "pw");
  mail::WatchTiming timing;
  timing.idle_renewal = 300ms;
  fake.states.watchers.set_timing_for_tests(timing);

  FakeImapServer server;
  std::atomic<int> idles{0};
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (command != "IDLE") return false;
    ++idles;
    FakeImapServer::reply(peer, "+ idling");
    FakeImapServer::reply(peer, "* " + std::to_string(idles.load()) + " EXISTS");
    if (!peer.read_line()) return true;
    FakeImapServer::reply(peer, tag + " OK Idle completed");
    return true;
  });
  mail::MailServerArgs args{{"127.0.0.1", server.port(), "none"}, "ana@x", "account:ana@x"};
  mail::mail_watch_start(fake.app, "acc", args);

  auto wait_for_idles = [&](int more) {
    int target = idles.load() + more;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (idles.load() < target && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return idles.load() >= target;
  };
  ASSERT_TRUE(wait_for_idles(50));
  EXPECT_EQ(arrivals(fake), 1u);  // fifty rounds of news, one event

  // The page syncs: news heard meanwhile make exactly one more.
  mail::mail_imap_sync(fake.app, args, {}, {}, {}, false);
  EXPECT_EQ(arrivals(fake), 2u);
  ASSERT_TRUE(wait_for_idles(50));
  EXPECT_EQ(arrivals(fake), 2u);

  // A sync of another mailbox does not count for this one.
  mail::MailServerArgs other = args;
  other.username = "beto@x";
  fake.keyring.set("Pelmora", "account:beto@x", "pw");
  other.reference = "account:beto@x";
  mail::mail_imap_sync(fake.app, other, {}, {}, {}, false);
  EXPECT_EQ(arrivals(fake), 2u);

  mail::mail_watch_stop(fake.app, "acc");
  EXPECT_TRUE(fake.states.watchers.wait_all_ended(20s));
}

}  // namespace
}  // namespace pelmora::testing
