/*
 * Checks that calls run one at a time in arrival order, where a call lasts until its Done is
 * invoked and not merely until its function returns. The tests record the order in a vector and
 * vary when Done is called: at once, later, after nested submits, or after the queue is destroyed.
 */
#include "shell/call_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora::shell {
namespace {

TEST(CallQueue, SynchronousCallsRunInArrivalOrder) {
  CallQueue queue;
  std::vector<int> ran;
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because a queued call may run after the loop has moved on.
    queue.submit([&, i](CallQueue::Done done) {
      ran.push_back(i);
      done();
    });
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(queue.busy());
}

TEST(CallQueue, ABlockingCallHoldsLaterCallsUntilItAnswers) {
  CallQueue queue;
  std::vector<std::string> ran;
  CallQueue::Done finish_blocking;
  queue.submit([&](CallQueue::Done done) {
    ran.push_back("blocking");
    finish_blocking = done;  // answers later, from a worker via the main loop
  });
  for (const char* name : {"a", "b"}) {
    queue.submit([&, name](CallQueue::Done done) {
      ran.push_back(name);
      done();
    });
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"blocking"}));
  EXPECT_EQ(queue.waiting(), 2u);
  // Answering runs both waiting calls before it returns, so the result can be checked on the next
  // line.
  finish_blocking();
  EXPECT_EQ(ran, (std::vector<std::string>{"blocking", "a", "b"}));
  finish_blocking();  // a second answer changes nothing
  EXPECT_EQ(ran.size(), 3u);
}

TEST(CallQueue, CallsArrivingDuringADialogLoopWaitForTheDialog) {
  CallQueue queue;
  std::vector<std::string> ran;
  queue.submit([&](CallQueue::Done done) {
    ran.push_back("dialog opens");
    // The nested loop delivers two more calls while the dialog is up.
    queue.submit([&](CallQueue::Done d) {
      ran.push_back("later 1");
      d();
    });
    queue.submit([&](CallQueue::Done d) {
      ran.push_back("later 2");
      d();
    });
    ran.push_back("dialog closes");
    // The nested calls were submitted while this one was unanswered; they start only after this
    // answer.
    done();
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"dialog opens", "dialog closes", "later 1", "later 2"}));
}

TEST(CallQueue, TwoBlockingCallsInARowKeepTheirOrder) {
  CallQueue queue;
  std::vector<std::string> ran;
  std::vector<CallQueue::Done> pending;
  for (const char* name : {"first", "second"}) {
    queue.submit([&, name](CallQueue::Done done) {
      ran.push_back(name);
      pending.push_back(done);
    });
  }
  queue.submit([&](CallQueue::Done done) {
    ran.push_back("quick");
    done();
  });
  // Only "first" has started: "second" gets its Done, and so its entry in `pending`, once the
  // first is answered.
  ASSERT_EQ(pending.size(), 1u);
  pending[0]();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  pending[1]();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "quick"}));
}

TEST(CallQueue, AnswerAfterTheQueueIsGoneIsIgnored) {
  CallQueue::Done late;
  {
    CallQueue queue;
    // The copy of Done outlives both the call and the queue.
    queue.submit([&](CallQueue::Done done) { late = done; });
  }
  late();  // must not touch the destroyed queue (ASan would say so)
  SUCCEED();
}

}  // namespace
}  // namespace pelmora::shell
