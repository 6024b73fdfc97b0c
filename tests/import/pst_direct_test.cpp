// Our table reader against libpff over the same files: the same lines byte for byte and
// the same outcome, or (damaged or unknown files) no answer at all, so libpff reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "import/pst_direct_reader.h"
#include "import/pst_reader.h"

namespace pelmora::mail {
namespace {

namespace fs = std::filesystem;
using pelmora::testing::read_all;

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

uint32_t format_crc(std::string_view data) {
  uint32_t c = 0;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c;
}

// The header with one byte changed and its CRCs made good, so only the field differs.
std::string with_header_byte(std::string bytes, std::size_t at, char value) {
  auto put32 = [&](std::size_t where, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[where + i] = static_cast<char>(v >> (8 * i));
  };
  bytes[at] = value;
  put32(4, format_crc(std::string_view(bytes).substr(8, 471)));
  put32(524, format_crc(std::string_view(bytes).substr(8, 516)));
  return bytes;
}

void expect_same(const Lines& ours, const Lines& theirs, const std::string& what) {
  ASSERT_TRUE(ours.outcome) << what;
  ASSERT_TRUE(theirs.outcome) << what;
  EXPECT_EQ(ours.outcome->failure, theirs.outcome->failure) << what;
  EXPECT_EQ(ours.outcome->unread, theirs.outcome->unread) << what;
  ASSERT_EQ(ours.lines.size(), theirs.lines.size()) << what;
  for (std::size_t i = 0; i < ours.lines.size(); ++i) EXPECT_EQ(ours.lines[i], theirs.lines[i]) << what << " #" << i;
}

// Each damaged file read by our reader: libpff's answer, or none and no line. Answers how
// many were answered and how many declined.
std::pair<std::size_t, std::size_t> libpffs_answer_or_none(
    const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& variants) {
  std::size_t answered = 0, declined = 0;
  for (const auto& [what, file_bytes] : variants) {
    fs::path p = folder / "roto.pst";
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
  return {answered, declined};
}

// Sizes up to B-trees of three levels, a contents table whose rows are in a subnode, and
// values too big for a heap: in subnodes, over data trees (an XBLOCK), one of them under
// an attachment's own subnodes. Then the layouts of larger files: heaps of several blocks
// with BTHs of several levels, a 9 MB value over a data tree of two levels, a message of
// 400 attachments whose subnode tree has two levels. Most also with their data blocks
// encrypted the ways Outlook writes them.
TEST(PstDirect, SameLinesAsLibpffOnEveryGeneratedFile) {
  testing::TempDir tmp;
  struct Case {
    const char* what;
    const char* options;
    std::size_t first_line_at_least;
    bool encrypted_too;
    bool cyclic_too;                 // the writer's cyclic encoding is slow on megabytes
    std::vector<std::string> found;  // in the lines: what lies past the new layouts' first part
  };
  const Case cases[] = {{"fixture", "", 100, true, true, {}},
                        {"one message", "--messages 1", 100, false, false, {}},
                        {"450 in three folders", "--messages 450", 100, true, true, {}},
                        {"450, tables in stored order", "--messages 450 --stirred-tables", 100, true, true, {}},
                        {"2,000 in ten folders", "--messages 2000", 100, false, false, {}},
                        {"1,000 in one folder", "--one-folder 1000", 100, true, true, {}},
                        {"2,000 in one folder, heaps split", "--one-folder 2000 --split-heaps", 100, true, false, {}},
                        {"big values", "--big-values", 140'000, true, true, {}},
                        {"larger layouts",
                         "--large-layouts",
                         9'000'000,
                         true,
                         false,
                         {"anexo 0.txt", "anexo 399.txt", "dest0@example.com", "dest1499@example.com"}}};
  const std::pair<const char*, char> encryptions[] = {{"none", 0}, {"compressible", 1}, {"cyclic", 2}};
  for (const Case& c : cases) {
    std::string plain_bytes;
    for (const auto& [encryption, header_value] : encryptions) {
      if ((header_value != 0 && !c.encrypted_too) || (header_value == 2 && !c.cyclic_too)) continue;
      const std::string what = std::string(c.what) + ", encryption " + encryption;
      fs::path p = make_pst(tmp.path(), "correo.pst", std::string(c.options) + " --encryption " + encryption);
      const std::string file_bytes = read_all(p);
      ASSERT_GT(file_bytes.size(), 513u) << what;
      EXPECT_EQ(file_bytes[513], header_value) << what;
      // Stored bytes that differ from the plain file's: the blocks really are encrypted.
      if (header_value == 0) plain_bytes = file_bytes;
      else EXPECT_NE(file_bytes, plain_bytes) << what;
      Lines ours = direct(p), theirs = libpff(p);
      ASSERT_FALSE(theirs.lines.empty()) << what;
      EXPECT_GE(theirs.lines[0].size(), c.first_line_at_least) << what;
      for (const std::string& text : c.found)
        EXPECT_TRUE(
            std::ranges::any_of(theirs.lines, [&](const std::string& l) { return l.find(text) != std::string::npos; }))
            << what << ": " << text;
#ifndef PELMORA_LIBPFF_DECRYPT
      // Built against a libpff that does not export its decryption: left to libpff.
      if (header_value != 0) {
        EXPECT_FALSE(ours.outcome) << what;
        continue;
      }
#endif
      expect_same(ours, theirs, what);
    }
  }
}

// Damage anywhere, in a plain and in an encrypted file, and a header that names the
// wrong encryption: our reader answers as libpff does, or not at all (and is then not
// the one whose answer the import gives). Both happen over these variants.
TEST(PstDirect, DamagedFilesGetLibpffsAnswerOrNone) {
  testing::TempDir tmp;
  std::vector<std::pair<std::string, std::string>> variants;
  for (const char* encryption : {"none", "cyclic"}) {
    const std::string bytes = read_all(make_pst(tmp.path(), "correo.pst", std::string("--encryption ") + encryption));
    const std::string in = std::string(" of encryption ") + encryption;
    for (std::size_t part = 0; part < 32; ++part) {
      std::string broken = bytes;
      std::size_t at = bytes.size() * part / 32;
      for (std::size_t i = at; i < std::min(at + 64, broken.size()); ++i)
        broken[i] = static_cast<char>(broken[i] ^ 0x5a);
      variants.emplace_back("64 bytes at " + std::to_string(part) + "/32" + in, broken);
    }
    for (std::size_t cut : {bytes.size() / 2, bytes.size() * 3 / 4, bytes.size() - 1})
      variants.emplace_back("cut at " + std::to_string(cut) + in, bytes.substr(0, cut));
    for (char named : {0, 1, 2})
      if (named != bytes[513])
        variants.emplace_back("header naming encryption " + std::to_string(named) + in,
                              with_header_byte(bytes, 513, named));
  }
  const auto [answered, declined] = libpffs_answer_or_none(tmp.path(), variants);
  EXPECT_GT(answered, 0u);
  EXPECT_GT(declined, 0u);
}

// The larger layouts made inconsistent (their CRCs made good, so the structure itself is
// wrong) or cut off: our reader answers as libpff does, or not at all.
TEST(PstDirect, BrokenLargerLayoutsGetLibpffsAnswerOrNone) {
  testing::TempDir tmp;
  const fs::path marks_file = tmp.path() / "marks.txt";
  const std::string bytes =
      read_all(make_pst(tmp.path(), "correo.pst", "--large-layouts --marks '" + marks_file.string() + "'"));
  struct Mark {
    std::string what;
    std::size_t offset, size;
  };
  std::vector<Mark> marks;
  {
    std::ifstream in(marks_file);
    Mark m;
    while (in >> m.what >> m.offset >> m.size) marks.push_back(m);
  }
  auto put16 = [](std::string& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  auto get16 = [](const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
  };
  // A block changed in place, its trailer's CRC made good again.
  auto changed = [&](const Mark& m, const std::function<void(std::string&, std::size_t)>& change) {
    std::string b = bytes;
    change(b, m.offset);
    const uint32_t c = format_crc(std::string_view(b).substr(m.offset, m.size));
    const std::size_t trailer = m.offset + (m.size + 16 + 63) / 64 * 64 - 16;
    for (int i = 0; i < 4; ++i) b[trailer + 4 + i] = static_cast<char>(c >> (8 * i));
    return b;
  };
  std::vector<std::pair<std::string, std::string>> variants;
  std::set<std::string> kinds;
  for (const Mark& m : marks) {
    kinds.insert(m.what);
    const std::string at = m.what + " at " + std::to_string(m.offset);
    if (m.what == "xxblock" || m.what == "siblock") {
      variants.emplace_back(at + ", one level", changed(m, [](std::string& b, std::size_t o) { b[o + 1] ^= 3; }));
      variants.emplace_back(at + ", one child", changed(m, [&](std::string& b, std::size_t o) { put16(b, o + 2, 1); }));
      variants.emplace_back(at + ", cut", bytes.substr(0, m.offset + m.size / 2));
    }
    if (m.what == "xxblock")
      variants.emplace_back(at + ", a byte short", changed(m, [](std::string& b, std::size_t o) { b[o + 4] ^= 1; }));
    if (m.what == "siblock")
      variants.emplace_back(at + ", children swapped", changed(m, [](std::string& b, std::size_t o) {
                              std::swap_ranges(b.begin() + o + 8, b.begin() + o + 24, b.begin() + o + 24);
                            }));
    if (m.what.starts_with("heap-page-")) {
      variants.emplace_back(at + ", page map moved",
                            changed(m, [&](std::string& b, std::size_t o) { put16(b, o, get16(b, o) + 2); }));
      variants.emplace_back(at + ", no allocations",
                            changed(m, [&](std::string& b, std::size_t o) { put16(b, o + get16(b, o), 0); }));
    }
  }
  // The file has each layout, and a heap block past the one with the fill bitmap.
  EXPECT_EQ(kinds, (std::set<std::string>{"heap-page-1", "heap-page-8", "siblock", "xxblock"}));
  EXPECT_GT(libpffs_answer_or_none(tmp.path(), variants).second, 0u);
}

// What the reader does not know it leaves to libpff: a file of 4 KiB pages, an ANSI one,
// an encryption it has no decryption for (header CRCs made good, so only the field itself
// differs).
TEST(PstDirect, GivesUpOnWhatItDoesNotKnow) {
  testing::TempDir tmp;
  const std::string bytes = read_all(make_pst(tmp.path(), "correo.pst", ""));
  const std::pair<const char*, std::pair<std::size_t, char>> changes[] = {
      {"4k pages", {10, 36}}, {"ANSI", {10, 14}}, {"unknown encryption", {513, 3}}};
  {
    fs::path p = tmp.path() / "bien.pst";
    std::ofstream(p, std::ios::binary) << bytes;
    ASSERT_TRUE(direct(p).outcome);
  }
  for (const auto& [what, change] : changes) {
    const std::string changed = with_header_byte(bytes, change.first, change.second);
    fs::path p = tmp.path() / "otro.pst";
    std::ofstream(p, std::ios::binary) << changed;
    Lines ours = direct(p);
    EXPECT_FALSE(ours.outcome) << what;
    EXPECT_TRUE(ours.lines.empty()) << what;
  }
}

}  // namespace
}  // namespace pelmora::mail
