// mbox files shaped to exhaust memory: what the scanner holds grows with the
// messages found, not with the separator lines read.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "import/import_mbox.h"

namespace pelmora::mail {
namespace {

TEST(MboxBounds, AFileOfNothingButSeparatorsHoldsOneEntry) {
  // 12 MB here; the same shape at 250 MB held 43 million entries before.
  std::string chunk;
  for (int i = 0; i < 64 * 1024; ++i) chunk += "From \n";
  MboxScanner scanner;
  for (int round = 0; round < 32; ++round) {
    scanner.feed(chunk);
    ASSERT_LE(scanner.held(), 1u) << round;
  }
  EXPECT_TRUE(scanner.finish().empty());
}

TEST(MboxBounds, EmptyMessagesBetweenRealOnesAreStillLeftOut) {
  const std::string file = "From a\nFrom b\nSubject: uno\n\nx\nFrom c\nFrom d\nFrom e\nSubject: dos\n\ny\nFrom f\n";
  MboxScanner scanner;
  scanner.feed(file);
  auto pieces = scanner.finish();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(file.substr(pieces[0].begin, pieces[0].end - pieces[0].begin), "Subject: uno\n\nx\n");
  EXPECT_EQ(file.substr(pieces[1].begin, pieces[1].end - pieces[1].begin), "Subject: dos\n\ny\n");
}

TEST(MboxBounds, ManySmallMessagesAreHandedOnAsTheyClose) {
  // 8 MB of two-line messages: held whole, each would cost an entry until the end.
  std::string chunk;
  for (int i = 0; i < 64 * 1024; ++i) chunk += "From \nX\n";
  MboxScanner scanner;
  std::size_t taken = 0;
  uint64_t next_begin = 6;
  for (int round = 0; round < 16; ++round) {
    scanner.feed(chunk);
    for (const MboxPiece& piece : scanner.take_closed()) {
      ASSERT_EQ(piece.begin, next_begin) << taken;  // in order, none lost, none twice
      ASSERT_EQ(piece.end - piece.begin, 2u) << taken;
      next_begin += 8;
      ++taken;
    }
    ASSERT_LE(scanner.held(), 1u) << round;
  }
  taken += scanner.finish().size();
  EXPECT_EQ(taken, 16u * 64 * 1024);
}

TEST(MboxBounds, TakingClosedPiecesAlongGivesWhatTheWholeScanGives) {
  const std::string file = "pre\nFrom a\nuno\n>From q\nFrom b\nFrom c\ndos\n\nFrom d\nFrom e\n>>From f\ntres";
  MboxScanner whole;
  whole.feed(file);
  const std::vector<MboxPiece> want = whole.finish();
  for (std::size_t size : {1, 3, 7, 64}) {
    MboxScanner scanner;
    std::vector<MboxPiece> got;
    for (std::size_t at = 0; at < file.size(); at += size) {
      scanner.feed(std::string_view(file).substr(at, size));
      for (auto& piece : scanner.take_closed()) got.push_back(std::move(piece));
    }
    for (auto& piece : scanner.finish()) got.push_back(std::move(piece));
    ASSERT_EQ(got.size(), want.size()) << size;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].begin, want[i].begin) << size;
      EXPECT_EQ(got[i].end, want[i].end) << size;
      EXPECT_EQ(got[i].dropped, want[i].dropped) << size;
    }
  }
}

}  // namespace
}  // namespace pelmora::mail
