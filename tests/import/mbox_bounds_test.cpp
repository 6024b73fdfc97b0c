// mbox files shaped to exhaust memory: what the scanner holds grows with the
// messages found, not with the separator lines read.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace pelmora::mail
