#include "shell/streamed_replies.h"

#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
}  // namespace pelmora::shell
