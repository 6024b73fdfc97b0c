// Folders the program creates are its own alone (0700), whoever creates them first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/windows.h"
#include "fakes/fake_app.h"
#include "files/export_files.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(PrivateFolders, ExportFoldersAndTheConfigFolderAreCreated0700) {
  mode_t old_mask = ::umask(022);
  TempDir dir;
  create_export_folder(dir.path() / "exports" / "2025-12-01");
  EXPECT_EQ(mode_of(dir.path() / "exports"), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "exports" / "2025-12-01"), 0700u);

  // The close behaviour may be the first thing the program writes.
  fs::path file = dir.path() / "config" / "pelmora" / "close-behavior";
  ASSERT_TRUE(write_close_behavior(file, "tray"));
  EXPECT_EQ(mode_of(dir.path() / "config"), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "config" / "pelmora"), 0700u);
  EXPECT_EQ(read_close_behavior(file), "tray");
  ::umask(old_mask);
}

}  // namespace
}  // namespace pelmora
