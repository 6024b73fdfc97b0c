/*
 * Tests how a reply too large for one message is held and fetched in parts. hand_out returns a
 * small envelope unchanged, or a handle with an id and a part count; take then yields one part at
 * a time to the owner that got the handle. A reply is dropped once each part has been taken, when
 * its owner goes, or when nobody has asked for it for the keeping time.
 */
#include "shell/reply_parts.h"

#include <gtest/gtest.h>

#include "support/json.h"

namespace pelmora::shell {
namespace {

using namespace std::chrono_literals;
using Clock = ReplyParts::Clock;

// Times are passed in by the tests, so expiry is checked without waiting and any fixed origin will
// do.
const Clock::time_point kStart{};

struct Handle {
  std::string id;
  size_t parts = 0;
};

// Only for answers that were held: at() throws if the envelope came back unchanged and has no
// "held".
Handle held_of(const std::string& answer) {
  Json envelope = Json::parse(answer);
  EXPECT_EQ(envelope.at("ok"), true);
  return {envelope.at("held").at("id").get<std::string>(), envelope.at("held").at("parts").get<size_t>()};
}

// Fetching the full set also makes `replies` drop the reply, so a handle works here once.
std::string take_all(ReplyParts& replies, const std::string& owner, const Handle& handle) {
  std::string joined;
  for (size_t i = 0; i < handle.parts; ++i) {
    auto part = replies.take(owner, handle.id, i, kStart);
    EXPECT_TRUE(part) << "part " << i;
    if (part) joined += *part;
  }
  return joined;
}

bool valid_utf8_start(const std::string& part) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character; a part that starts with one was cut
  // inside it.
  return part.empty() || (static_cast<unsigned char>(part.front()) & 0xC0) != 0x80;
}

TEST(ReplyParts, EnvelopesUpToTheBoundPassUnchanged) {
  // The first envelope is exactly 21 bytes long, so the bound itself still passes.
  ReplyParts replies(21);
  for (std::string envelope : {std::string(R"({"ok":true,"value":1})"), std::string(16, 'x'), std::string()}) {
    EXPECT_EQ(replies.hand_out("main#1", envelope, kStart), envelope);
  }
  EXPECT_EQ(replies.held(), 0u);
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReplyParts, PartsJoinToTheOriginalWithoutSplittingCharacters) {
  struct Case {
    const char* name;
    std::string envelope;
    size_t expected_parts;
  };
  // With a bound of 10, the two-byte row has 6 + 40 + 2 = 48 bytes and cuts cleanly into 5. The
  // last row has 61 bytes, but whole signs leave room for only "x" and two signs (9 bytes), then
  // two signs (8 bytes) a part: 1 + 6 + 1 = 8 parts, where plain division would give 7.
  const Case cases[] = {
      {"ascii, exact multiple", std::string(40, 'a'), 4},
      {"ascii with a short tail", std::string(41, 'b'), 5},
      {"two-byte letters", "{\"v\":\"" + repeat("\xC3\xB1", 20) + "\"}", 5},
      {"four-byte signs across every cut", "x" + repeat("\xF0\x9F\x93\xA7", 15), 8},
  };
  for (const auto& c : cases) {
    ReplyParts replies(10);
    Handle handle = held_of(replies.hand_out("main#1", c.envelope, kStart));
    EXPECT_EQ(handle.parts, c.expected_parts) << c.name;
    EXPECT_EQ(replies.held(), 1u) << c.name;
    for (size_t i = 0; i < handle.parts; ++i) {
      auto part = replies.take("main#1", handle.id, i, kStart);
      ASSERT_TRUE(part) << c.name;
      EXPECT_LE(part->size(), 10u) << c.name;
      EXPECT_FALSE(part->empty()) << c.name;
      EXPECT_TRUE(valid_utf8_start(*part)) << c.name << " part " << i;
    }
    EXPECT_EQ(replies.held(), 0u) << c.name << ": dropped once every part was taken";
    Handle again = held_of(replies.hand_out("main#1", c.envelope, kStart));
    EXPECT_NE(again.id, handle.id) << c.name << ": every reply gets a fresh id";
    EXPECT_EQ(take_all(replies, "main#1", again), c.envelope) << c.name;
  }
}

TEST(ReplyParts, RefusesUnknownForeignAndOutOfRangeRequests) {
  ReplyParts replies(8);
  const std::string envelope = R"({"ok":true,"value":"0123456789abcdef"})";
  Handle handle = held_of(replies.hand_out("main#1", envelope, kStart));
  struct Case {
    const char* name;
    std::string owner;
    std::string id;
    size_t index;
  };
  const Case refused[] = {
      {"unknown id", "main#1", "r999", 0},
      {"another window", "compose-1#2", handle.id, 0},
      {"same label, later window", "main#3", handle.id, 0},
      {"past the last part", "main#1", handle.id, handle.parts},
  };
  for (const auto& c : refused) EXPECT_FALSE(replies.take(c.owner, c.id, c.index, kStart)) << c.name;
  // Refused requests neither drop the reply nor count as taken parts, so its owner can still fetch
  // it whole.
  EXPECT_EQ(replies.held(), 1u);
  EXPECT_EQ(take_all(replies, "main#1", handle), envelope);
  EXPECT_FALSE(replies.take("main#1", handle.id, 0, kStart)) << "taken replies are gone";
}

TEST(ReplyParts, APartAskedTwiceDoesNotCountTwice) {
  ReplyParts replies(8);
  const std::string envelope(20, 'z');
  Handle handle = held_of(replies.hand_out("main#1", envelope, kStart));
  // 20 bytes at 8 a part: 8, 8 and 4.
  ASSERT_EQ(handle.parts, 3u);
  EXPECT_TRUE(replies.take("main#1", handle.id, 0, kStart));
  EXPECT_TRUE(replies.take("main#1", handle.id, 0, kStart));
  EXPECT_TRUE(replies.take("main#1", handle.id, 1, kStart));
  // Three takes so far, but only parts 0 and 1 are covered. Counting calls instead of distinct
  // parts would drop the reply before part 2 was fetched.
  EXPECT_EQ(replies.held(), 1u);
  EXPECT_TRUE(replies.take("main#1", handle.id, 2, kStart));
  EXPECT_EQ(replies.held(), 0u);
}

TEST(ReplyParts, AClosedWindowLosesOnlyItsOwnReplies) {
  ReplyParts replies(8);
  const std::string envelope(30, 'q');
  Handle mine = held_of(replies.hand_out("compose-1#2", envelope, kStart));
  Handle other = held_of(replies.hand_out("main#1", envelope, kStart));
  replies.drop_owner("compose-1#2");
  EXPECT_EQ(replies.held(), 1u);
  EXPECT_FALSE(replies.take("compose-1#2", mine.id, 0, kStart));
  EXPECT_EQ(take_all(replies, "main#1", other), envelope);
}

TEST(ReplyParts, RepliesNobodyAsksForExpire) {
  ReplyParts replies(8, 60s);
  const std::string envelope(30, 'w');
  Handle slow = held_of(replies.hand_out("main#1", envelope, kStart));
  Handle fresh = held_of(replies.hand_out("main#1", envelope, kStart + 50s));
  EXPECT_TRUE(replies.take("main#1", slow.id, 0, kStart + 55s)) << "asking keeps a reply alive";
  // At 111 s the fresh reply has been idle for 61 s, over the limit of 60, while the slow one was
  // asked for 56 s ago.
  replies.drop_stale(kStart + 111s);
  EXPECT_EQ(replies.held(), 1u) << "the one asked about at 55 s is kept";
  EXPECT_FALSE(replies.take("main#1", fresh.id, 0, kStart + 111s));
  EXPECT_TRUE(replies.take("main#1", slow.id, 1, kStart + 111s));
  // The last take, at 111 s, is now 89 s old.
  replies.drop_stale(kStart + 200s);
  EXPECT_EQ(replies.held(), 0u);
}

}  // namespace
}  // namespace pelmora::shell
