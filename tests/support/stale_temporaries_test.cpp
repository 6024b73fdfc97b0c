/*
 * Checks the cleanup of temporary files that an interrupted atomic write leaves behind. Leftovers
 * are made with the same name pattern the writer uses and then backdated, so that both conditions
 * for removal, name and age, can be tested apart. The last test ties the recogniser to the
 * writer's pattern, since a change to one alone would stop the cleanup from finding anything.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fakes/fake_app.h"
#include "support/atomic_file.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A temporary file as write_file_atomic makes one, left behind `age` ago.
fs::path leftover(const fs::path& target, std::chrono::seconds age) {
  std::string pattern = atomic_temp_pattern(target);
  // mkstemp fills in the trailing X characters in place, so afterwards the pattern is the real
  // file name and can be returned.
  int fd = ::mkstemp(pattern.data());
  EXPECT_GE(fd, 0);
  ::close(fd);
  fs::last_write_time(pattern, fs::file_time_type::clock::now() - age);
  return pattern;
}

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(StaleTemporaries, OnlyOldTemporariesOfAtomicWritesAreRemovedAtAnyDepth) {
  TempDir dir;
  fs::create_directories(dir.path() / "attachments" / "m1");
  fs::path old_top = leftover(dir.path() / "pelmora.db.json", std::chrono::hours(2));
  fs::path old_deep = leftover(dir.path() / "attachments" / "m1" / "foto.jpg", std::chrono::minutes(5));
  // Has the right name but was made just now, so it could belong to a write still under way.
  fs::path fresh = leftover(dir.path() / "backup.json", std::chrono::seconds(0));
  // Names that only look alike stay.
  const fs::path keep[] = {dir.path() / ".pelmora.db-journal", dir.path() / "a.pelmora-abcdef",
                           dir.path() / ".a.pelmora-abc", dir.path() / ".a.pelmora-abc$ef"};
  for (const auto& f : keep) {
    touch(f);
    // Made old on purpose: their names alone must keep them.
    fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
  // A link out of the folder is not followed.
  TempDir outside;
  fs::path foreign = leftover(outside.path() / "theirs", std::chrono::hours(2));
  fs::create_directory_symlink(outside.path(), dir.path() / "link");

  // Counts old_top and old_deep, two folders down. The file behind the link is just as old and
  // well named, so following the link would give three.
  EXPECT_EQ(remove_stale_temporaries(dir.path()), 2u);
  EXPECT_FALSE(fs::exists(old_top));
  EXPECT_FALSE(fs::exists(old_deep));
  EXPECT_TRUE(fs::exists(fresh));
  for (const auto& f : keep) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(foreign));
  // A missing folder means nothing to remove and is no error.
  EXPECT_EQ(remove_stale_temporaries(dir.path() / "missing"), 0u);
}

TEST(StaleTemporaries, AtomicWritesUseTheRecognisedName) {
  // The recogniser takes a bare file name, so the folder part is cut off first.
  EXPECT_TRUE(is_atomic_temp_name(fs::path(atomic_temp_pattern("/x/notes.json")).filename().native()));
  TempDir dir;
  write_file_atomic(dir.path() / "a.json", "{}", 0600);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(is_atomic_temp_name(entry.path().filename().native())) << entry.path();
}

}  // namespace
}  // namespace pelmora
