// Our table reader against libpff over the same files: the same lines byte for byte and
// the same outcome, or (damaged or unknown files) no answer at all, so libpff reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fakes/fake_app.h"
#include "import/pst_direct_reader.h"
#include "import/pst_reader.h"

namespace pelmora::mail {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path make_pst(const fs::path& folder, const std::string& name, const std::string& options) {
  const char* source = std::getenv("PELMORA_SOURCE_DIR");
  fs::path out = folder / name;
  std::string command = "/usr/bin/python3 '" + (fs::path(source ? source : ".") / "tests/import/make_pst.py").string() +
                        "' '" + out.string() + "' " + options + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

struct Lines {
  std::vector<std::string> lines;
  std::optional<PstReadOutcome> outcome;
};

Lines direct(const fs::path& p) {
  Lines out;
  out.outcome = read_pst_messages_direct(p.string(), [&](const std::string& l) { out.lines.push_back(l); });
  return out;
}

Lines libpff(const fs::path& p) {
  Lines out;
  out.outcome = read_pst_messages_libpff(p.string(), [&](const std::string& l) { out.lines.push_back(l); });
  return out;
}

void expect_same(const Lines& ours, const Lines& theirs, const std::string& what) {
  ASSERT_TRUE(ours.outcome) << what;
  ASSERT_TRUE(theirs.outcome) << what;
  EXPECT_EQ(ours.outcome->failure, theirs.outcome->failure) << what;
  EXPECT_EQ(ours.outcome->unread, theirs.outcome->unread) << what;
  ASSERT_EQ(ours.lines.size(), theirs.lines.size()) << what;
  for (std::size_t i = 0; i < ours.lines.size(); ++i) EXPECT_EQ(ours.lines[i], theirs.lines[i]) << what << " #" << i;
}

// Sizes up to B-trees of three levels, a contents table whose rows are in a subnode, and
// values too big for a heap: in subnodes, over data trees (an XBLOCK), one of them under
// an attachment's own subnodes.
TEST(PstDirect, SameLinesAsLibpffOnEveryGeneratedFile) {
  testing::TempDir tmp;
  struct Case {
    const char* what;
    const char* options;
    std::size_t first_line_at_least;
  };
  const Case cases[] = {{"fixture", "", 100},
                        {"one message", "--messages 1", 100},
                        {"450 in three folders", "--messages 450", 100},
                        {"2,000 in ten folders", "--messages 2000", 100},
                        {"1,000 in one folder", "--one-folder 1000", 100},
                        {"big values", "--big-values", 140'000}};
  for (const Case& c : cases) {
    fs::path p = make_pst(tmp.path(), "correo.pst", c.options);
    Lines ours = direct(p), theirs = libpff(p);
    ASSERT_FALSE(theirs.lines.empty()) << c.what;
    EXPECT_GE(theirs.lines[0].size(), c.first_line_at_least) << c.what;
    expect_same(ours, theirs, c.what);
  }
}

// Damage anywhere: our reader answers as libpff does, or not at all (and is then not the
// one whose answer the import gives). Both happen over these variants.
TEST(PstDirect, DamagedFilesGetLibpffsAnswerOrNone) {
  testing::TempDir tmp;
  const std::string bytes = read_all(make_pst(tmp.path(), "correo.pst", ""));
  std::vector<std::pair<std::string, std::string>> variants;
  for (std::size_t part = 0; part < 32; ++part) {
    std::string broken = bytes;
    std::size_t at = bytes.size() * part / 32;
    for (std::size_t i = at; i < std::min(at + 64, broken.size()); ++i) broken[i] = static_cast<char>(broken[i] ^ 0x5a);
    variants.emplace_back("64 bytes at " + std::to_string(part) + "/32", broken);
  }
  for (std::size_t cut : {bytes.size() / 2, bytes.size() * 3 / 4, bytes.size() - 1})
    variants.emplace_back("cut at " + std::to_string(cut), bytes.substr(0, cut));
  std::size_t answered = 0, declined = 0;
  for (const auto& [what, file_bytes] : variants) {
    fs::path p = tmp.path() / "roto.pst";
    std::ofstream(p, std::ios::binary) << file_bytes;
    Lines ours = direct(p);
    if (!ours.outcome) {
      EXPECT_TRUE(ours.lines.empty()) << what;
      ++declined;
      continue;
    }
    ++answered;
    expect_same(ours, libpff(p), what);
  }
  EXPECT_GT(answered, 0u);
  EXPECT_GT(declined, 0u);
}

// What the reader does not know it leaves to libpff: an encrypted file, one of 4 KiB
// pages, an ANSI one (header CRCs made good, so only the field itself differs).
TEST(PstDirect, GivesUpOnWhatItDoesNotKnow) {
  testing::TempDir tmp;
  const std::string bytes = read_all(make_pst(tmp.path(), "correo.pst", ""));
  auto crc = [](std::string_view data) {
    uint32_t c = 0;
    for (unsigned char b : data) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c;
  };
  auto put32 = [](std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  const std::pair<const char*, std::pair<std::size_t, char>> changes[] = {
      {"permuted", {513, 1}}, {"cyclic", {513, 2}}, {"4k pages", {10, 36}}, {"ANSI", {10, 14}}};
  {
    fs::path p = tmp.path() / "bien.pst";
    std::ofstream(p, std::ios::binary) << bytes;
    ASSERT_TRUE(direct(p).outcome);
  }
  for (const auto& [what, change] : changes) {
    std::string changed = bytes;
    changed[change.first] = change.second;
    put32(changed, 4, crc(std::string_view(changed).substr(8, 471)));
    put32(changed, 524, crc(std::string_view(changed).substr(8, 516)));
    fs::path p = tmp.path() / "otro.pst";
    std::ofstream(p, std::ios::binary) << changed;
    Lines ours = direct(p);
    EXPECT_FALSE(ours.outcome) << what;
    EXPECT_TRUE(ours.lines.empty()) << what;
  }
}

}  // namespace
}  // namespace pelmora::mail
