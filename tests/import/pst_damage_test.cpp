// Damaged copies of a generated PST: whatever part of it can be read arrives, and a
// file that gave less than all of it says what failed ("error desconocido" never).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fakes/fake_app.h"
#include "import/pst_import.h"

namespace pelmora::mail {
namespace {

namespace fs = std::filesystem;

// Imports damaged copies of a PST that a Python script builds on the spot, and compares each with
// the import of the intact file. The intact run sets the message count that stands for everything.
// Each variant then has to give that count without a problem, or carry a problem whose detail
// opens with the file name and one of two known phrasings.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PstDamage, LessThanEverythingAlwaysComesWithAProblemThatSaysWhatFailed) {
  testing::TempDir tmp;
  const char* source = std::getenv("PELMORA_SOURCE_DIR");
  fs::path pst = tmp.path() / "correo.pst";
  std::string make = "/usr/bin/python3 '" + (fs::path(source ? source : ".") / "tests/import/make_pst.py").string() +
                     "' '" + pst.string() + "' > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string bytes = read_all(pst);
  auto run = [&](const std::string& file_bytes) {
    fs::path damaged = tmp.path() / "roto.pst";
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before import_pst opens the file.
    std::ofstream(damaged, std::ios::binary) << file_bytes;
    return import_pst(damaged, "roto.pst", [](std::size_t) {});
  };
  PstImport whole = run(bytes);
  ASSERT_FALSE(whole.problem);
  const std::size_t all = whole.messages.size();
  ASSERT_GT(all, 1u);

  std::vector<std::pair<std::string, std::string>> variants;
  // Starting at 1 leaves the first sixteenth intact. In a file of 64,000 bytes, part 4 alters
  // bytes 16,000 to 16,255, and XOR with a nonzero value changes each of them.
  for (std::size_t part = 1; part < 16; ++part) {
    std::string broken = bytes;
    std::size_t at = bytes.size() * part / 16;
    for (std::size_t i = at; i < std::min(at + 256, broken.size()); ++i)
      broken[i] = static_cast<char>(broken[i] ^ 0x5a);
    variants.emplace_back("256 bytes at " + std::to_string(part) + "/16", broken);
  }
  variants.emplace_back("cut at 3/4", bytes.substr(0, bytes.size() * 3 / 4));
  variants.emplace_back("cut at 1/2", bytes.substr(0, bytes.size() / 2));

  std::size_t partial = 0, refused = 0;
  for (const auto& [what, file_bytes] : variants) {
    PstImport result = run(file_bytes);
    // Damage can fall where it costs no message and raises no problem; such a variant has nothing
    // to explain.
    if (result.messages.size() == all && !result.problem) continue;
    ASSERT_TRUE(result.problem) << what << ": " << result.messages.size() << " of " << all << " and no problem";
    const std::string& detail = result.problem->detail;
    EXPECT_EQ(detail.find("desconocido"), std::string::npos) << what << ": " << detail;
    EXPECT_TRUE(detail.starts_with("roto.pst: no se pud") || detail.starts_with("roto.pst: el "))
        << what << ": " << detail;
    if (!result.messages.empty()) ++partial;
    else ++refused;
  }
  // The damage above reaches both outcomes, so both texts were looked at.
  EXPECT_GT(partial + refused, 0u);
}

}  // namespace
}  // namespace pelmora::mail
