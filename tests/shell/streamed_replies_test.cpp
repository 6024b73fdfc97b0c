#include "shell/streamed_replies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace pelmora::shell {
namespace {

using namespace std::chrono_literals;
using Clock = StreamedReplies::Clock;
using Kind = StreamedReplies::Answer::Kind;

const Clock::time_point kStart{};

// What the requests got, in the order they were answered.
struct Answers {
  std::vector<StreamedReplies::Answer> got;
  StreamedReplies::Waiter waiter() {
    return [this](StreamedReplies::Answer a) { got.push_back(std::move(a)); };
  }
};

bool valid_utf8_start(const std::string& part) {
  return part.empty() || (static_cast<unsigned char>(part.front()) & 0xC0) != 0x80;
}

// The page asks for parts in order while the worker adds pieces: a request made before its
// part waits for it, a part goes once full or last, and the end comes after the last part.
TEST(StreamedReplies, PartsGoAsTheyAreMadeAndAreDroppedOnceTaken) {
  StreamedReplies replies(8);
  std::string id = replies.open("main#1", kStart);
  Answers answers;
  replies.take("main#1", id, 0, kStart, answers.waiter());
  EXPECT_TRUE(answers.got.empty());  // nothing made yet
  replies.add(id, "{\"ok\":");
  EXPECT_TRUE(answers.got.empty());  // not full, not the last: the page waits for more
  replies.add(id, "true,\"value\":[1,2,3]");
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_EQ(answers.got[0].kind, Kind::part);
  EXPECT_EQ(answers.got[0].text, "{\"ok\":tr");
  EXPECT_EQ(replies.held_bytes(), 18u);  // the taken part is gone

  replies.take("main#1", id, 1, kStart, answers.waiter());
  replies.take("main#1", id, 2, kStart, answers.waiter());
  replies.add(id, "}");
  replies.finish(id);
  replies.take("main#1", id, 3, kStart, answers.waiter());
  std::string joined;
  for (const auto& a : answers.got) joined += a.text;
  EXPECT_EQ(joined, "{\"ok\":true,\"value\":[1,2,3]}");
  ASSERT_EQ(answers.got.size(), 4u);
  EXPECT_EQ(answers.got[3].kind, Kind::part);
  replies.take("main#1", id, 4, kStart, answers.waiter());
  EXPECT_EQ(answers.got.back().kind, Kind::end);
  EXPECT_EQ(replies.held(), 0u);
}

// Parts never split a UTF-8 sequence, whatever the pieces' sizes.
TEST(StreamedReplies, PartsAreWholeText) {
  StreamedReplies replies(5);
  std::string id = replies.open("main#1", kStart);
  const std::string text = "añoñe\xe2\x82\xac\xf0\x9f\x98\x80xyzñ";
  for (char c : text) replies.add(id, std::string(1, c));
  replies.finish(id);
  std::string joined;
  Answers answers;
  for (size_t i = 0;; ++i) {
    replies.take("main#1", id, i, kStart, answers.waiter());
    ASSERT_EQ(answers.got.size(), i + 1);
    if (answers.got.back().kind == Kind::end) break;
    ASSERT_EQ(answers.got.back().kind, Kind::part);
    EXPECT_LE(answers.got.back().text.size(), 5u);
    EXPECT_TRUE(valid_utf8_start(answers.got.back().text)) << i;
    joined += answers.got.back().text;
  }
  EXPECT_EQ(joined, text);
}

// A failure voids the answer: parts not taken are dropped, the next request (or the
// waiting one) gets the failure, and later pieces from the worker go nowhere.
TEST(StreamedReplies, AFailureIsWhatTheNextRequestGets) {
  for (bool waiting : {true, false}) {
    StreamedReplies replies(4);
    std::string id = replies.open("main#1", kStart);
    Answers answers;
    replies.add(id, "[1,2,3,4,5,6");
    replies.take("main#1", id, 0, kStart, answers.waiter());
    replies.take("main#1", id, 1, kStart, answers.waiter());
    if (waiting) replies.take("main#1", id, 2, kStart, answers.waiter());  // the last part waits for more
    replies.fail(id, "protocol: cortado");
    replies.add(id, "]");
    if (!waiting) replies.take("main#1", id, 2, kStart, answers.waiter());
    ASSERT_EQ(answers.got.size(), 3u) << waiting;
    EXPECT_EQ(answers.got[1].text, ",3,4");
    EXPECT_EQ(answers.got[2].kind, Kind::failed);
    EXPECT_EQ(answers.got[2].text, "protocol: cortado");
    EXPECT_EQ(replies.held(), 0u);
  }
}

// Only the window the answer was opened for may take it; a window that goes takes its
// answers with it (a waiting request gets nothing); an answer nobody asks about is dropped
// after the keeping time, one the page waits on is not.
TEST(StreamedReplies, OwnersAndForgottenAnswers) {
  StreamedReplies replies(4, 1min);
  std::string id = replies.open("main#1", kStart);
  replies.add(id, "abcdefgh");
  Answers answers;
  replies.take("main#2", id, 0, kStart, answers.waiter());
  replies.take("main#1", "s999", 0, kStart, answers.waiter());
  replies.take("main#1", id, 5, kStart, answers.waiter());  // not in order
  ASSERT_EQ(answers.got.size(), 3u);
  for (const auto& a : answers.got) EXPECT_EQ(a.kind, Kind::unknown);

  std::string waited = replies.open("main#1", kStart);
  replies.take("main#1", waited, 0, kStart, answers.waiter());
  replies.drop_stale(kStart + 2min);
  EXPECT_FALSE(replies.has(id));
  EXPECT_TRUE(replies.has(waited));
  replies.drop_owner("main#1");
  EXPECT_EQ(replies.held(), 0u);
  ASSERT_EQ(answers.got.size(), 4u);
  EXPECT_EQ(answers.got[3].kind, Kind::unknown);
}

// A piece is counted out once the page has its bytes, or all but those in the last part
// (which waits for what follows it): a maker waiting for room never waits for itself.
TEST(StreamedReplies, APieceIsCountedOutOnceThePageHasItsBytes) {
  StreamedReplies replies(8);
  std::string id = replies.open("main#1", kStart, 2);
  auto gate = replies.gate(id);
  ASSERT_TRUE(gate);
  Answers answers;
  ASSERT_TRUE(gate->wait_for_room());
  replies.add_piece(id, "0123456789");  // parts "01234567" and "89"
  EXPECT_EQ(gate->held(), 1u);
  replies.take("main#1", id, 0, kStart, answers.waiter());
  EXPECT_EQ(gate->held(), 0u);  // only "89" left, in the last part
  ASSERT_TRUE(gate->wait_for_room());
  replies.add_piece(id, "ab");  // joins "89" in the last part
  EXPECT_EQ(gate->held(), 0u);
  ASSERT_TRUE(gate->wait_for_room());
  ASSERT_TRUE(gate->wait_for_room());
  replies.add_piece(id, "cdefghijklmnop");  // "89abcdef", "ghijklmn", "op"
  replies.add_piece(id, "q");
  EXPECT_EQ(gate->held(), 1u);  // "q" sits in the last part; the longer piece does not
  replies.take("main#1", id, 1, kStart, answers.waiter());
  EXPECT_EQ(gate->held(), 1u);                              // "ghijklmn" is not taken yet
  replies.take("main#1", id, 3, kStart, answers.waiter());  // asking for a later part drops "ghijklmn"
  EXPECT_EQ(gate->held(), 0u);
  EXPECT_EQ(replies.held_bytes(), 3u);  // "opq"
}

// Whichever way the answer goes, a maker waiting for room goes on, told nobody takes it.
TEST(StreamedReplies, AnAnswerThatGoesReleasesItsMaker) {
  using Replies = std::optional<StreamedReplies>;
  const std::pair<const char*, void (*)(Replies&, const std::string&)> cases[] = {
      {"window closed", [](Replies& r, const std::string&) { r->drop_owner("main#1"); }},
      {"failed", [](Replies& r, const std::string& id) { r->fail(id, "sin disco"); }},
      {"left untaken", [](Replies& r, const std::string&) { r->drop_stale(kStart + 3min); }},
      {"shell gone", [](Replies& r, const std::string&) { r.reset(); }},
  };
  for (const auto& [name, go] : cases) {
    SCOPED_TRACE(name);
    Replies replies;
    replies.emplace(8, 2min);
    std::string id = replies->open("main#1", kStart, 1);
    auto gate = replies->gate(id);
    ASSERT_TRUE(gate->wait_for_room());  // full now
    std::atomic<int> answered{-1};
    std::thread maker([&] { answered = gate->wait_for_room() ? 1 : 0; });
    go(replies, id);
    maker.join();
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(gate->wait_for_room());
  }
}

// A page far slower than its maker: the maker waits for room, so the pieces held (made and
// not yet taken by the page) never pass the bound, nor do the bytes held, and the page
// still gets the whole answer in order.
TEST(StreamedReplies, ASlowPageHoldsItsMakerToTheBound) {
  constexpr size_t kPart = 64, kBound = 2, kPieces = 60;
  StreamedReplies replies(kPart);
  const std::string id = replies.open("main#1", kStart, kBound);
  const auto gate = replies.gate(id);
  replies.add(id, "[");

  // Pieces from a few bytes to several parts, as a command's pieces run past their size.
  std::mt19937 rng(3);
  std::vector<std::string> made;
  size_t largest = 0;
  for (size_t i = 0; i < kPieces; ++i) {
    std::string piece(1 + rng() % (3 * kPart), static_cast<char>('a' + i % 26));
    largest = std::max(largest, piece.size());
    made.push_back(std::move(piece));
  }

  // The main loop's queue: what the maker posts, and its end.
  std::mutex mutex;
  std::deque<std::string> posted;
  bool ended = false;
  std::thread maker([&] {
    for (const std::string& piece : made) {
      if (!gate->wait_for_room()) return;
      std::lock_guard lock(mutex);
      posted.push_back(piece);
    }
    std::lock_guard lock(mutex);
    ended = true;
  });

  std::string joined;
  size_t index = 0, most_held = 0;
  bool asking = false, done = false;
  std::minstd_rand page(5);
  for (int round = 0; !done && round < 2'000'000; ++round) {
    bool moved = false;
    {
      std::lock_guard lock(mutex);
      while (!posted.empty()) {
        replies.add_piece(id, posted.front());
        posted.pop_front();
        moved = true;
      }
      if (ended && posted.empty()) {
        replies.add(id, "]");
        replies.finish(id);
        ended = false;
      }
      // Held: made and not taken, posted pieces included; bytes likewise, the last part's
      // trail and the opening bracket aside.
      size_t queued_bytes = 0;
      for (const auto& p : posted) queued_bytes += p.size();
      most_held = std::max(most_held, gate->held());
      EXPECT_LE(gate->held(), kBound);
      EXPECT_LE(replies.held_bytes() + queued_bytes, kBound * largest + kPart + 1);
    }
    // The page asks once in a while, and takes its time between parts.
    if (!asking && page() % 8 == 0) {
      asking = true;
      replies.take("main#1", id, index, kStart, [&](StreamedReplies::Answer a) {
        asking = false;
        if (a.kind == Kind::part) {
          joined += a.text;
          ++index;
        } else {
          done = true;
          EXPECT_EQ(a.kind, Kind::end);
        }
      });
      moved = true;
    }
    if (!moved) std::this_thread::yield();
  }
  if (!done) gate->close();  // the maker must not wait for a page that gave up
  maker.join();
  ASSERT_TRUE(done);
  std::string expected = "[";
  for (const auto& piece : made) expected += piece;
  EXPECT_EQ(joined, expected + "]");
  EXPECT_EQ(most_held, kBound);  // the maker did run ahead of the page as far as it may
}

}  // namespace
}  // namespace pelmora::shell
