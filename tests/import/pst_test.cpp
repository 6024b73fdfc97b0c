// PST files: the reader runs in a child process, so a refusal, a crash or a hang
// of libpff becomes "unreadable" with its text and the import goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "commands/mail_import.h"
#include "fakes/fake_app.h"
#include "import/import.h"
#include "import/pst_import.h"
#include "import/pst_reader.h"
#include "support/utf8.h"

namespace pelmora::mail {
namespace {

namespace fs = std::filesystem;

// A Unicode header followed by nothing a PST reader could use.
fs::path broken_pst(const fs::path& folder) {
  // The length 12 is passed because the literal holds NUL bytes: built from the bare pointer, the
  // string would end after "!BDN" and lose the rest of the header.
  std::string bytes("!BDN\0\0\0\0SM\x17\0", 12);
  bytes += std::string(600, '\0');
  fs::path p = folder / "roto.pst";
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

class PstChildTest : public ::testing::Test {
 protected:
  // The child's mode and time limit are set through a free function, not a member, so they would
  // outlast the test that set them. Resetting here also covers a test that leaves early on a
  // failed ASSERT.
  void TearDown() override { set_pst_child_for_tests(0, std::chrono::milliseconds(300'000)); }
  testing::TempDir tmp;
  std::vector<std::size_t> progress;
  PstImport run(const fs::path& p) {
    // The bare file name is passed as the label, which is why the expected details below start
    // with "roto.pst: " and not with the temporary folder.
    return import_pst(p, p.filename().string(), [this](std::size_t n) { progress.push_back(n); });
  }
};

TEST_F(PstChildTest, AFileTheReaderRefusesIsUnreadableWithItsText) {
  PstImport result = run(broken_pst(tmp.path()));
  ASSERT_TRUE(result.problem);
  EXPECT_EQ(result.problem->code, "unreadable");
  EXPECT_EQ(result.problem->detail.rfind("roto.pst: ", 0), 0u) << result.problem->detail;
  // The prefix "roto.pst: " is 10 characters long, so a longer detail proves that some text of the
  // reader's follows it.
  EXPECT_GT(result.problem->detail.size(), 10u);
  EXPECT_TRUE(result.messages.empty());
}

TEST_F(PstChildTest, ACrashingReaderIsUnreadable) {
  // Mode 1 makes the child abort, seen below as signal 6. The limit stays at 300 seconds so that
  // the crash, not the clock, decides the result.
  set_pst_child_for_tests(1, std::chrono::milliseconds(300'000));
  PstImport result = run(broken_pst(tmp.path()));
  ASSERT_TRUE(result.problem);
  EXPECT_EQ(result.problem->code, "unreadable");
  EXPECT_EQ(result.problem->detail, "roto.pst: el lector de .pst se cayó (señal 6)");
}

TEST_F(PstChildTest, AHangingReaderIsStoppedAtItsTimeLimit) {
  // Mode 2 hangs the child. The limit drops to 300 ms so the test ends quickly, with the timeout
  // text instead of the crash text.
  set_pst_child_for_tests(2, std::chrono::milliseconds(300));
  PstImport result = run(broken_pst(tmp.path()));
  ASSERT_TRUE(result.problem);
  EXPECT_EQ(result.problem->detail, "roto.pst: el lector de .pst no terminó a tiempo");
}

TEST_F(PstChildTest, TheImportGoesOnAfterAFailedPst) {
  testing::FakeApp fake(tmp.path());
  set_pst_child_for_tests(1, std::chrono::milliseconds(300'000));
  fs::path eml = tmp.path() / "carta.eml";
  std::ofstream(eml) << "From: a@x.com\nSubject: Hola\n\ncuerpo\n";
  // The broken file goes first: the letter after it can only appear in list[1] if the import
  // carried on past the failure.
  fake.dialogs.next_files = {broken_pst(tmp.path()), eml};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["problem"]["code"], "unreadable");
  EXPECT_EQ(list[1]["messages"][0]["subject"], "Hola");
}

TEST(PstText, StringsTimesAndCodePages) {
  EXPECT_EQ(pst_latin1_text("Cami\xf3n"), "Camión");
  // The flag means little-endian. The last four bytes, 3D D8 00 DE, are the units D83D and DE00,
  // which join into U+1F600.
  EXPECT_EQ(pst_utf16_text(std::string("a\0\xf1\0=\xd8\0\xde", 8), true), "añ😀");
  EXPECT_EQ(pst_utf16_text(std::string("\0a\0\xf1", 4), false), "añ");
  EXPECT_EQ(pst_utf16_text(std::string("\x00\xd8x\0", 4), true), "\xEF\xBF\xBDx");  // lone surrogate
  EXPECT_EQ(pst_utf16_text(std::string("\xd8\x3d\xde\x00\0\0", 6), false), "😀");    // a pair, then the end mark
  // Zero stands for no date, not for the year 1601. A FILETIME counts 100 ns ticks from 1601, so
  // the next check adds the 11644473600 seconds up to 1970 and multiplies by ten million.
  EXPECT_EQ(filetime_iso(0), std::nullopt);
  // 2024-03-05T09:07:02Z
  EXPECT_EQ(filetime_iso((1709629622ULL + 11644473600ULL) * 10'000'000ULL), "2024-03-05T09:07:02+00:00");
}

// Bytes of both orders against the reference UTF-16 decoder: every UTF-8 length, pairs,
// lone surrogates at each end, an inner NUL, trailing NULs and an odd last byte.
TEST(PstText, Utf16AgreesWithTheUtf16Decoder) {
  const std::vector<std::u16string> cases = {u"",
                                             u"plain",
                                             u"\u007f\u0080\u07ff\u0800\u20ac\uffff",
                                             u"\xd83d\xde00 pair",
                                             std::u16string(1, char16_t(0xDC00)) + u"lone low first",
                                             u"lone high last" + std::u16string(1, char16_t(0xD83D)),
                                             std::u16string(1, char16_t(0xD83D)) + u"x",
                                             u"in" + std::u16string(1, u'\0') + u"ner",
                                             u"end" + std::u16string(3, u'\0')};
  for (const std::u16string& units : cases) {
    // The expected text loses its trailing NULs but keeps an inner one: "end" with three NULs
    // becomes "end", while "in", NUL, "ner" stays whole.
    std::u16string trimmed = units;
    while (!trimmed.empty() && trimmed.back() == 0) trimmed.pop_back();
    for (bool little : {true, false}) {
      std::string bytes;
      for (char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        // For U+20AC, lo is AC and hi is 20, giving AC 20 in little-endian and 20 AC in
        // big-endian.
        bytes += little ? std::string{lo, hi} : std::string{hi, lo};
      }
      EXPECT_EQ(pst_utf16_text(bytes, little), utf8::from_utf16(trimmed)) << bytes.size() << (little ? " LE" : " BE");
      // A leftover byte that forms no full unit is ignored, and it must not stop the NULs before
      // it from being trimmed.
      EXPECT_EQ(pst_utf16_text(bytes + "\x41", little), utf8::from_utf16(trimmed)) << "odd last byte";
    }
  }
}

}  // namespace
}  // namespace pelmora::mail
