// The pool of kept sessions with stand-in sessions: which call may reuse one, when a kept
// session ends, and that calls for one mailbox take turns.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/session_pool.h"
#include "fakes/test_support.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

struct Goodbye {
  int session;
  bool awaited;
};

// Every goodbye the pool says, in order.
struct GoodbyeLog {
  std::mutex mutex;
  std::vector<Goodbye> said;
  std::vector<Goodbye> all() {
    std::lock_guard lock(mutex);
    return said;
  }
  bool has(int session) {
    for (const Goodbye& g : all())
      if (g.session == session) return true;
    return false;
  }
};

struct FakeSession {
  int id = 0;
};

using Pool = SessionPool<FakeSession>;

struct KeptSessionPool : ::testing::Test {
  std::shared_ptr<GoodbyeLog> log = std::make_shared<GoodbyeLog>();
  std::unique_ptr<Pool> pool = make_pool({});

  std::unique_ptr<Pool> make_pool(SessionTiming timing) {
    return std::make_unique<Pool>(
        [log = log](FakeSession& s, bool await) {
          std::lock_guard lock(log->mutex);
          log->said.push_back({s.id, await});
        },
        timing);
  }
  // Takes the place, holds a fresh session numbered `id` and keeps it.
  void keep(const SessionIdentity& identity, int id) {
    Pool::Lease lease = pool->take(identity);
    lease.hold(FakeSession{id});
    lease.keep();
  }
  // The id of the session a take hands over, 0 for none.
  int reused_by(const SessionIdentity& identity) {
    Pool::Lease lease = pool->take(identity);
    EXPECT_EQ(lease.reused(), lease.session() != nullptr);
    return lease.session() ? lease.session()->id : 0;
  }
};

const SessionIdentity kAna{"mail.test/ana", "key-ana", "account:ana", "sign-in-ana"};

TEST_F(KeptSessionPool, OnlyTheSameKeyReusesAndAnyOtherEndsTheKeptOneFirst) {
  struct Case {
    SessionIdentity second;
    bool reused;
  } cases[] = {
      {kAna, true},
      {{kAna.place, "key-ana-new-password", kAna.owner}, false},
      {{kAna.place, "key-beto", "account:beto"}, false},
  };
  int id = 0;
  for (const Case& c : cases) {
    keep(kAna, ++id);
    Pool::Lease lease = pool->take(c.second);
    EXPECT_EQ(lease.session() != nullptr, c.reused) << c.second.key;
    // A session that does not qualify has had its goodbye by the time the call may log in.
    EXPECT_EQ(log->has(id), !c.reused) << c.second.key;
  }
  // Another mailbox leaves this one's session alone.
  keep(kAna, 10);
  EXPECT_EQ(reused_by({"mail.test/beto", "key-beto", "account:beto"}), 0);
  EXPECT_EQ(pool->kept_count(), 1u);
  EXPECT_EQ(reused_by(kAna), 10);
}

TEST_F(KeptSessionPool, ALeaseNeitherKeptNorEndedDropsItsSessionWithoutGoodbye) {
  {
    Pool::Lease lease = pool->take(kAna);
    lease.hold(FakeSession{1});
  }
  keep(kAna, 2);
  {
    Pool::Lease lease = pool->take(kAna);
    ASSERT_TRUE(lease.reused());
    lease.drop();  // the kept session failed its first command
    EXPECT_EQ(lease.session(), nullptr);
    lease.hold(FakeSession{3});
  }
  EXPECT_TRUE(log->all().empty());
  EXPECT_EQ(reused_by(kAna), 0);
}

TEST_F(KeptSessionPool, AKeptSessionEndsWhenItHasIdledOrAgedTooLong) {
  struct Case {
    SessionTiming timing;
    std::chrono::milliseconds held, kept;
  } cases[] = {
      {{50ms, 10min}, 0ms, 150ms},  // idle too long after its call
      {{10min, 50ms}, 150ms, 0ms},  // logged in too long ago, though just used
  };
  int id = 0;
  for (const Case& c : cases) {
    pool = make_pool(c.timing);
    {
      Pool::Lease lease = pool->take(kAna);
      lease.hold(FakeSession{++id});
      std::this_thread::sleep_for(c.held);
      lease.keep();
    }
    std::this_thread::sleep_for(c.kept);
    EXPECT_EQ(reused_by(kAna), 0) << id;
    EXPECT_TRUE(eventually([&] { return log->has(id); })) << id;
  }
  // Within both limits it is handed over.
  pool = make_pool({10min, 10min});
  keep(kAna, 99);
  EXPECT_EQ(reused_by(kAna), 99);
}

TEST_F(KeptSessionPool, ExpiryEndsTheSessionWithoutAnyFurtherCall) {
  pool = make_pool({30ms, 10min});
  keep(kAna, 1);
  EXPECT_TRUE(eventually([&] { return log->has(1); }));
  EXPECT_TRUE(log->all().front().awaited);
  EXPECT_EQ(pool->kept_count(), 0u);
}

TEST_F(KeptSessionPool, CallsForOneMailboxTakeTurns) {
  std::promise<void> first_holds;
  std::promise<void> let_go;
  auto first = std::async(std::launch::async, [&] {
    Pool::Lease lease = pool->take(kAna);
    lease.hold(FakeSession{1});
    first_holds.set_value();
    let_go.get_future().wait();
    lease.keep();
  });
  first_holds.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return reused_by(kAna); });
  auto other_mailbox = std::async(std::launch::async, [&] { return reused_by({"mail.test/beto", "b", "b"}); });
  EXPECT_EQ(other_mailbox.wait_for(5s), std::future_status::ready);  // not held up by ana's call
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);    // waits while the first holds the mailbox
  let_go.set_value();
  first.get();
  EXPECT_EQ(second.get(), 1);  // then takes the session the first kept
}

TEST_F(KeptSessionPool, ClosingAnOwnerEndsItsKeptSessionsAndTheOneOnLease) {
  const SessionIdentity beto{"mail.test/beto", "key-beto", "account:beto"};
  keep(kAna, 1);
  keep(beto, 2);
  Pool::Lease out = pool->take({"other.test/ana", "key-ana-2", kAna.owner});
  out.hold(FakeSession{3});
  pool->close_owner(kAna.owner);
  EXPECT_TRUE(eventually([&] { return log->has(1); }));
  out.keep();  // its credential changed while it was out: ended, not kept
  EXPECT_TRUE(log->has(3));
  EXPECT_FALSE(log->has(2));
  EXPECT_EQ(reused_by(kAna), 0);
  EXPECT_EQ(reused_by(beto), 2);
}

TEST_F(KeptSessionPool, ASessionOfferedIsKeptOnlyInAnIdlePlaceThatHoldsNone) {
  // A sign-in test: no owner yet, so its key differs from the account's; its sign-in does not.
  const SessionIdentity tested{kAna.place, "key-ana-tested", "", kAna.sign_in};
  pool->offer(tested, FakeSession{1});
  EXPECT_EQ(pool->kept_count(), 1u);
  pool->close_owner(kAna.owner);  // the account's credential stored after the test
  EXPECT_EQ(reused_by(kAna), 1);  // the first call that signs in the same way takes it
  EXPECT_FALSE(log->has(1));
  // Once owned, it goes only to its own key: another reference with the same sign-in logs in anew.
  keep(kAna, 7);
  const SessionIdentity other_owner{kAna.place, "key-ana-2", "account:ana-2", kAna.sign_in};
  EXPECT_EQ(reused_by(other_owner), 0);
  EXPECT_TRUE(log->has(7));
  pool->offer(tested, FakeSession{6});
  const SessionIdentity other_password{kAna.place, "key-ana-3", "account:ana", "sign-in-ana-other-secret"};
  EXPECT_EQ(reused_by(other_password), 0);  // a different secret never takes an offered session
  EXPECT_TRUE(log->has(6));

  // A place that keeps a session already, or that a call holds, turns the offer down.
  keep(kAna, 2);
  pool->offer(tested, FakeSession{3});
  EXPECT_TRUE(log->has(3));
  {
    Pool::Lease out = pool->take(kAna);
    pool->offer(tested, FakeSession{4});
    EXPECT_TRUE(log->has(4));
  }
  pool->say_goodbye_now();
  pool->offer(tested, FakeSession{5});  // nothing is kept once the program ends
  EXPECT_TRUE(log->has(5));
  EXPECT_EQ(pool->kept_count(), 0u);
}

TEST_F(KeptSessionPool, ReleasingAPlaceEndsItsSessionBeforeReturning) {
  keep(kAna, 1);
  pool->release_place(kAna.place);
  EXPECT_TRUE(log->has(1));
  EXPECT_EQ(reused_by(kAna), 0);
}

TEST_F(KeptSessionPool, AtExitKeptSessionsAreToldWithoutWaitingAndNothingMoreIsKept) {
  keep(kAna, 1);
  pool->say_goodbye_now();
  ASSERT_EQ(log->all().size(), 1u);
  EXPECT_FALSE(log->all()[0].awaited);
  keep(kAna, 2);
  EXPECT_TRUE(log->has(2));
  EXPECT_EQ(pool->kept_count(), 0u);
}

TEST_F(KeptSessionPool, ThePoolEndsWhatItKeepsWhenItGoes) {
  keep(kAna, 1);
  keep({"mail.test/beto", "b", "b"}, 2);
  pool.reset();
  EXPECT_TRUE(log->has(1));
  EXPECT_TRUE(log->has(2));
}

}  // namespace
}  // namespace pelmora::testing
