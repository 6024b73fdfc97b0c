/*
 * Tests how a request too large for one message is put together from pieces. Each offer answers
 * with one of three outcomes: waiting for more, joined with the command and full text, or refused
 * with an error. Pieces must come in order from the window that began the request; a mistake by
 * that window drops what was collected, which pending() and held_bytes() confirm. The last two
 * tests cover reading a piece's arguments and the message check that comes before it.
 */
#include "shell/request_parts.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/ipc_policy.h"
#include "support/json.h"

namespace pelmora::shell {
namespace {

using namespace std::chrono_literals;
using Clock = RequestParts::Clock;

// Tests add offsets to this origin instead of sleeping.
const Clock::time_point kStart{};

RequestPiece piece(std::string id, size_t index, size_t count, std::string text, std::string cmd = "") {
  // The first piece names the command, so one is filled in when a test does not care which; later
  // pieces keep it empty.
  if (index == 0 && cmd.empty()) cmd = "sql:batch";
  // The struct has the command before the text, the reverse of this function's parameters.
  return {std::move(id), index, count, std::move(cmd), std::move(text)};
}

bool waiting(const RequestParts::Step& step) { return std::holds_alternative<RequestParts::Waiting>(step); }

std::string_view refusal(const RequestParts::Step& step) {
  auto* refused = std::get_if<RequestParts::Refused>(&step);
  return refused ? refused->error : std::string_view("(not refused)");
}

// The result points into `step`, so keep the step in a variable for as long as the text is read.
const RequestParts::Joined* joined(const RequestParts::Step& step) { return std::get_if<RequestParts::Joined>(&step); }

TEST(RequestParts, PiecesInOrderJoinToTheRequestByteForByte) {
  struct Case {
    const char* name;
    size_t bound;
    std::vector<std::string> pieces;
  };
  // The page cuts between characters; the bound is in bytes, so multi-byte letters
  // meet at the cuts and a piece may be a whole bound of four-byte signs.
  const Case cases[] = {
      {"plain ascii", 32, {R"({"statements":[{"sql":"INSE)", R"(RT INTO t VALUES (?)", "values)", R"(":[1]}]})"}},
      {"two-byte letters at both ends", 8, {"{\"a\":\"\xC3\xB1", "\xC3\xA1\xC3\xA9\xC3\xAD", "\xC3\xB3\"}"}},
      {"four-byte signs filling a piece",
       8,
       {"\"\xF0\x9F\x93\xA7", "\xF0\x9F\x93\xA7\xF0\x9F\x93\xA7", "\"\xF0\x9F\x93\xA7"}},
      {"one piece", 8, {R"({"a":1})"}},
  };
  // The bound is met exactly in two rows: the first two-byte piece is 6 + 2 = 8 bytes, and the
  // middle four-byte piece is two signs, 8 bytes.
  for (const auto& c : cases) {
    RequestParts requests(c.bound);
    std::string whole;
    for (const auto& p : c.pieces) whole += p;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      // Here the command goes along with later pieces too, and offer accepts that. Refusing it
      // there is left to read_request_piece.
      auto step = requests.offer("main#1", piece("q1", i, c.pieces.size(), c.pieces[i], "sql:batch"), kStart);
      if (i + 1 < c.pieces.size()) {
        EXPECT_TRUE(waiting(step)) << c.name << " piece " << i;
        EXPECT_EQ(requests.pending(), 1u) << c.name;
        continue;
      }
      // The last piece joins at once; with a count of 1 the first piece is also the last, and
      // there is no waiting step.
      auto* done = joined(step);
      ASSERT_NE(done, nullptr) << c.name;
      EXPECT_EQ(done->cmd, "sql:batch") << c.name;
      EXPECT_EQ(done->args_text, whole) << c.name;
    }
    EXPECT_EQ(requests.pending(), 0u) << c.name;
    // The byte count has to return to zero, or finished requests would use up the total allowed
    // for unfinished ones.
    EXPECT_EQ(requests.held_bytes(), 0u) << c.name;
  }
}

TEST(RequestParts, AMissingRepeatedOrMiscountedPieceDropsTheRequest) {
  struct Case {
    const char* name;
    RequestPiece wrong;
  };
  // Pieces 0 and 1 of 4 have arrived by then, so only index 2 with count 4 fits. The third row has
  // the right index but a different count.
  const Case cases[] = {
      {"a piece skipped", piece("q1", 3, 4, "dd")},
      {"a piece twice", piece("q1", 1, 4, "bb")},
      {"another count", piece("q1", 2, 5, "cc")},
      {"an id never begun", piece("q9", 2, 4, "cc")},
  };
  for (const auto& c : cases) {
    RequestParts requests(8);
    ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 4, "aa"), kStart))) << c.name;
    ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 1, 4, "bb"), kStart))) << c.name;
    EXPECT_EQ(refusal(requests.offer("main#1", c.wrong, kStart)), kRequestBroken) << c.name;
    if (c.wrong.id == "q1") {
      EXPECT_EQ(requests.pending(), 0u) << c.name;
      EXPECT_EQ(requests.held_bytes(), 0u) << c.name;
      // The rest of a dropped request may still be on its way. Those pieces must be refused and
      // not begin a new one, as only index 0 can begin.
      EXPECT_EQ(refusal(requests.offer("main#1", piece("q1", 3, 4, "dd"), kStart)), kRequestBroken) << c.name;
    } else {
      EXPECT_EQ(requests.pending(), 1u) << c.name << ": another id is left alone";
    }
  }
}

TEST(RequestParts, PiecesAreTakenOnlyFromTheWindowThatBegan) {
  RequestParts requests(8);
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 2, "{\"a\":"), kStart)));
  // Another window, or a later window with the same label, cannot add to it or end it.
  for (const char* other : {"compose-1#2", "main#3"}) {
    EXPECT_EQ(refusal(requests.offer(other, piece("q1", 1, 2, "666}"), kStart)), kRequestBroken) << other;
  }
  // The refused offers left the request untouched, so its owner can finish it.
  auto step = requests.offer("main#1", piece("q1", 1, 2, "1}"), kStart);
  ASSERT_NE(joined(step), nullptr);
  EXPECT_EQ(joined(step)->args_text, "{\"a\":1}");
}

TEST(RequestParts, TheSameIdInTwoWindowsIsTwoRequests) {
  RequestParts requests(8);
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 2, "[1,"), kStart)));
  ASSERT_TRUE(waiting(requests.offer("compose#2", piece("q1", 0, 2, "[7,"), kStart)));
  // Finished in the opposite order to the one they began in, so a mix-up between the two owners
  // would show in the joined text.
  auto compose = requests.offer("compose#2", piece("q1", 1, 2, "8]"), kStart);
  auto main = requests.offer("main#1", piece("q1", 1, 2, "2]"), kStart);
  ASSERT_NE(joined(compose), nullptr);
  ASSERT_NE(joined(main), nullptr);
  EXPECT_EQ(joined(compose)->args_text, "[7,8]");
  EXPECT_EQ(joined(main)->args_text, "[1,2]");
}

TEST(RequestParts, BeginningAnIdAgainVoidsTheOldPieces) {
  RequestParts requests(8);
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 3, "old"), kStart)));
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 2, "[\"ne", "mail_export_write_to"), kStart)));
  // Only the four bytes of the new first piece count; the three of "old" were given back. The new
  // beginning also replaces the piece count and the command.
  EXPECT_EQ(requests.held_bytes(), 4u);
  auto step = requests.offer("main#1", piece("q1", 1, 2, "w\"]"), kStart);
  ASSERT_NE(joined(step), nullptr);
  EXPECT_EQ(joined(step)->cmd, "mail_export_write_to");
  EXPECT_EQ(joined(step)->args_text, "[\"new\"]");
}

TEST(RequestParts, ARequestThatStandsStillIsDroppedAfterTheKeepingTime) {
  RequestParts requests(8, 1024, 2min);
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 3, "aa"), kStart)));
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 1, 3, "bb"), kStart + 90s)));
  // Kept while pieces keep coming (each one restarts the time) ...
  requests.drop_stale(kStart + 200s);
  // At 200 s the request is older than the 120 s limit, but its last piece came at 90 s, only 110
  // s ago.
  EXPECT_EQ(requests.pending(), 1u);
  // ... and dropped once none has come for longer than the keeping time.
  EXPECT_EQ(refusal(requests.offer("main#1", piece("q1", 2, 3, "cc"), kStart + 90s + 2min + 1s)), kRequestBroken);
  // The late piece came 121 s after the one before, with no drop_stale in between that could have
  // removed the request: offer checks the age itself.
  EXPECT_EQ(requests.pending(), 0u);
  EXPECT_EQ(requests.held_bytes(), 0u);

  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q2", 0, 2, "aa"), kStart)));
  // Without a further offer, this sweep is what frees an abandoned request, here 121 s after its
  // only piece.
  requests.drop_stale(kStart + 2min + 1s);
  EXPECT_EQ(requests.pending(), 0u);
  EXPECT_EQ(requests.held_bytes(), 0u);
}

TEST(RequestParts, AClosedWindowTakesItsPiecesAlong) {
  RequestParts requests(8);
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 2, "aaaa"), kStart)));
  ASSERT_TRUE(waiting(requests.offer("main#1", piece("q2", 0, 2, "bb"), kStart)));
  ASSERT_TRUE(waiting(requests.offer("compose#2", piece("q1", 0, 2, "ccc"), kStart)));
  requests.drop_owner("main#1");
  EXPECT_EQ(requests.pending(), 1u);
  // 4 + 2 + 3 bytes were held; the two requests of main#1 take 6 with them, and the same id under
  // compose#2 keeps its 3.
  EXPECT_EQ(requests.held_bytes(), 3u);
  EXPECT_EQ(refusal(requests.offer("main#1", piece("q1", 1, 2, "x"), kStart)), kRequestBroken);
  EXPECT_NE(joined(requests.offer("compose#2", piece("q1", 1, 2, "d"), kStart)), nullptr);
}

TEST(RequestParts, SizesAreBoundedInBytesWithAClearRefusal) {
  const std::string four_signs = "\xF0\x9F\x93\xA7\xF0\x9F\x93\xA7\xF0\x9F\x93\xA7\xF0\x9F\x93\xA7";  // 16 bytes
  {
    // The first number bounds one piece, the second the bytes of unfinished requests together.
    RequestParts requests(16, 64);
    EXPECT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 3, four_signs), kStart))) << "exactly the bound";
    EXPECT_EQ(refusal(requests.offer("main#1", piece("q1", 1, 3, four_signs + "x"), kStart)), kRequestTooLarge)
        << "four characters, seventeen bytes";
    // The oversized piece also costs the request the 16 bytes it had already delivered.
    EXPECT_EQ(requests.pending(), 0u);
    EXPECT_EQ(requests.held_bytes(), 0u);
  }
  {
    // All unfinished requests together, across windows.
    RequestParts requests(16, 40);
    ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 0, 9, std::string(16, 'a')), kStart)));
    ASSERT_TRUE(waiting(requests.offer("compose#2", piece("q1", 0, 9, std::string(16, 'b')), kStart)));
    ASSERT_TRUE(waiting(requests.offer("main#1", piece("q1", 1, 9, std::string(8, 'a')), kStart)));
    // 16 + 16 + 8 reaches the total exactly and is still allowed; the single byte offered next
    // would make 41.
    EXPECT_EQ(requests.held_bytes(), 40u);
    EXPECT_EQ(refusal(requests.offer("main#1", piece("q1", 2, 9, "a"), kStart)), kRequestTooLarge);
    EXPECT_EQ(requests.held_bytes(), 16u) << "the refused request's bytes are let go";
    // main#1 gave back its 24 bytes, so this brings the total to 32, within 40. One window's
    // refusal does not harm the other's request.
    EXPECT_TRUE(waiting(requests.offer("compose#2", piece("q1", 1, 9, std::string(16, 'b')), kStart)));
  }
}

TEST(RequestParts, MalformedPieceArgumentsAreRefused) {
  struct Case {
    const char* name;
    const char* args;
    bool good;
  };
  // The index counts from zero and must stay below the count, so index 2 of 2 is refused. The
  // command is required on piece 0 and forbidden on later ones, which leaves no doubt about which
  // command a joined request runs.
  const Case cases[] = {
      {"first piece", R"({"id":"q1","index":0,"count":2,"cmd":"sql:batch"})", true},
      {"later piece", R"({"id":"q1","index":1,"count":2})", true},
      {"not an object", R"([1,2])", false},
      {"no id", R"({"index":1,"count":2})", false},
      {"empty id", R"({"id":"","index":1,"count":2})", false},
      {"negative index", R"({"id":"q1","index":-1,"count":2})", false},
      {"index as text", R"({"id":"q1","index":"1","count":2})", false},
      {"index past the count", R"({"id":"q1","index":2,"count":2})", false},
      {"no count", R"({"id":"q1","index":1})", false},
      {"zero count", R"({"id":"q1","index":0,"count":0,"cmd":"x"})", false},
      {"first piece without a command", R"({"id":"q1","index":0,"count":2})", false},
      {"command on a later piece", R"({"id":"q1","index":1,"count":2,"cmd":"x"})", false},
      {"command not a text", R"({"id":"q1","index":0,"count":2,"cmd":7})", false},
  };
  for (const auto& c : cases) {
    // The piece's text is handed over beside the JSON arguments, not inside them.
    auto read = read_request_piece(Json::parse(c.args), "text");
    EXPECT_EQ(read.has_value(), c.good) << c.name;
    if (read) {
      EXPECT_EQ(read->text, "text") << c.name;
    }
  }
}

TEST(RequestParts, APieceGetsInOnlyWithThisRunsKeyFromOurTopDocument) {
  // Same arguments each time; only the key varies, so a refusal below comes from the key or the
  // document address.
  auto message = [](const char* key) {
    return Json{{"cmd", std::string(kRequestPartCommand)},
                {"args", {{"id", "q1"}, {"index", 0}, {"count", 2}, {"cmd", "sql:batch"}}},
                {"key", key}};
  };
  auto accepted = accept_ipc(message("K1"), "K1", "pelmora://app/index.html", true);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->cmd, kRequestPartCommand);
  // "[1" is not complete JSON, and need not be: a piece is a slice of the request, which can be
  // parsed only once joined.
  EXPECT_TRUE(read_request_piece(accepted->args, "[1"));
  EXPECT_FALSE(accept_ipc(message("K2"), "K1", "pelmora://app/index.html", true)) << "another key";
  EXPECT_FALSE(accept_ipc(message(""), "K1", "pelmora://app/index.html", true)) << "no key";
  EXPECT_FALSE(accept_ipc(message("K1"), "K1", "https://example.org/", true)) << "another document";
}

}  // namespace
}  // namespace pelmora::shell
