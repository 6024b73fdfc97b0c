// File names, cache paths and the folders the file commands write into.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fakes/fake_app.h"
#include "files/safe_file_name.h"

namespace pelmora {
namespace {

struct NameCase {
  std::string input;
  std::string expected;
};

TEST(SafeFileName, Table) {
  // Both kinds of slash cut to the last component, and when nothing is left the name is "adjunto".
  // The trimming rows fit spaces, then dots, then spaces, once each: " .nombre. " goes to
  // ".nombre." and then "nombre", while ". .x" loses its first dot and then the space, which
  // leaves ".x".
  const std::vector<NameCase> cases = {
      {"C:\\Temp\\Informe final (v2).pdf", "Informe final _v2_.pdf"},
      {"../../etc/passwd", "passwd"},
      {"fotos/", "adjunto"},
      {"año.txt", "a_o.txt"},
      {"...", "adjunto"},
      {" . ", "adjunto"},
      {". .x", ".x"},
      {" .nombre. ", "nombre"},
      {"lock.json", "lock.json"},
      {"", "adjunto"},
      {"..", "adjunto"},
      {"a\tb\nc", "a_b_c"},
      {"😀.png", "_.png"},
      {"what?.txt", "what_.txt"},
      {std::string("bad\xff\xfe.bin"), "bad__.bin"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(safe_file_name(c.input), c.expected) << c.input;
}

TEST(SafeFileName, CutsAt120CharactersAfterMapping) {
  EXPECT_EQ(safe_file_name(std::string(300, 'a')), std::string(120, 'a'));
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "é";  // two bytes each, one "_" each
  // The 130 letters are 260 bytes. Cutting at 120 bytes before the mapping would have left 60
  // underscores, so this result shows that the cut comes second.
  EXPECT_EQ(safe_file_name(accents), std::string(120, '_'));
}

TEST(CacheFileName, Table) {
  // In the id, unwanted characters are dropped; in the name they become "_". An id with nothing
  // left turns into "sin-id", and one of exactly 80 characters is kept without a hash.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"imap:acc-1:INBOX:7:42", "foto.png", "imapacc-1INBOX742-foto.png"},
      {":::", "foto.png", "sin-id-foto.png"},
      {"", "ñandú.txt", "sin-id-_and_.txt"},
      {"ab/c:d", "doc?.pdf", "abcd-doc_.pdf"},
      {std::string(80, 'x'), "a.txt", std::string(80, 'x') + "-a.txt"},
  };
  for (const auto& [id, name, expected] : cases) EXPECT_EQ(cache_file_name(id, name), expected) << id;
}

TEST(CacheFileName, LongIdsKeepAHashOfTheWholeId) {
  // Without its colons the id is 9 + 90 + 1 = 100 characters. The two ids differ in the last one,
  // which the cut at 80 removes, so just the hash keeps their files apart.
  std::string base = "imap:acc-1:" + std::string(90, 'F');
  std::string one = cache_file_name(base + ":7", "a.txt");
  std::string two = cache_file_name(base + ":8", "a.txt");
  EXPECT_NE(one, two);
  // 80 of the id, a hyphen, 16 hex digits, a hyphen and the 5 of "a.txt".
  ASSERT_EQ(one.size(), 80 + 1 + 16 + 1 + 5);
  EXPECT_EQ(one.substr(0, 80), std::string("imapacc-1") + std::string(71, 'F'));
  EXPECT_EQ(one[80], '-');
  EXPECT_EQ(one.substr(81, 16).find_first_not_of("0123456789abcdef"), std::string::npos);
  // A cached file is found again by working out its name anew, so the hash must not vary between
  // calls.
  EXPECT_EQ(one, cache_file_name(base + ":7", "a.txt"));  // stable
}

TEST(AppFolders, CreatedPrivateUnderTheDataFolder) {
  testing::TempDir tmp;
  testing::FakeApp fake(tmp.path());
  std::filesystem::path cache = attachments_dir(fake.app.shell.app_data_dir());
  EXPECT_EQ(cache, tmp.path() / "data" / "attachments");
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(backups_dir(fake.app.shell.app_data_dir()), tmp.path() / "data" / "backups");
  EXPECT_EQ(exports_dir(fake.app.shell.app_data_dir()), tmp.path() / "data" / "exports");
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "data" / "exports"));
  // An older, wider cache folder is narrowed again.
  ::chmod(cache.c_str(), 0755);
  // Working out a path goes through the folder again, and that sets the mode back to 0700.
  EXPECT_EQ(attachment_cache_path(fake.app.shell.app_data_dir(), "id", "x.txt"), cache / "id-x.txt");
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(AppFolders, AFileInTheWayIsTheSystemsText) {
  testing::TempDir tmp;
  testing::FakeApp fake(tmp.path());
  std::filesystem::create_directories(tmp.path() / "data");
  { std::ofstream(tmp.path() / "data" / "backups") << "x"; }
  try {
    backups_dir(fake.app.shell.app_data_dir());
    FAIL() << "no failure";
  } catch (const Failure& e) {
    // Just checks that there is some text, as the wording comes from the system.
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

}  // namespace
}  // namespace pelmora
