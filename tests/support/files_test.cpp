/*
 * Checks where the program keeps its files and how it writes them. The path tests point HOME and
 * the XDG variables into a temporary folder, then look at the names returned and the modes of the
 * folders created. The atomic write tests look at content, mode and the number of entries left in
 * the folder, after successful and failed writes. The environment belongs to the whole process, so
 * changes to it go through a guard that undoes them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_error.h"
#include "fakes/fake_app.h"
#include "support/atomic_file.h"
#include "support/paths.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Masks off the file type so that just the permission bits are compared. When stat fails, the
// zeroed struct yields mode 0 beside the failed expectation.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// Reads in binary mode and through the buffer, so zero bytes and line ends arrive unchanged.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before the change, because the pointer from getenv may not survive
    // setenv. An empty optional means the variable was not set, which differs from set to "".
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Runs backwards so that a name set twice ends at its first saved value. XDG_CONFIG_HOME below
    // is first unset and then set to cfg: undoing removes it, then restores what the process
    // started with.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Paths, FollowTheXdgVariablesWithHomeDefaults) {
  TempDir dir;
  ScopedEnv env;
  env.set("HOME", dir.path().c_str());
  env.set("XDG_CONFIG_HOME", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(paths::config_dir(), dir.path() / ".config/app.pelmora.desktop");
  EXPECT_EQ(paths::data_dir(), dir.path() / ".local/share/app.pelmora.desktop");
  EXPECT_FALSE(fs::exists(paths::config_dir()));  // naming a folder creates nothing

  env.set("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str());
  // The XDG rules accept absolute paths here, so a relative one must fall back to the default
  // under HOME.
  env.set("XDG_DATA_HOME", "relative/is/ignored");
  EXPECT_EQ(paths::config_dir(), dir.path() / "cfg/app.pelmora.desktop");
  EXPECT_EQ(paths::data_dir(), dir.path() / ".local/share/app.pelmora.desktop");

  // Neither .local nor .local/share exists yet, so each missing parent must be created private
  // too, not just the last folder.
  const fs::path data = paths::ensure_data_dir();
  for (const fs::path& p : {dir.path() / ".local", dir.path() / ".local/share", data}) {
    EXPECT_EQ(mode_of(p), 0700u) << p;
  }
  EXPECT_EQ(paths::ensure_config_dir(), dir.path() / "cfg/app.pelmora.desktop");
  EXPECT_EQ(mode_of(dir.path() / "cfg/app.pelmora.desktop"), 0700u);
}

TEST(Paths, ExistingFoldersAreLeftAloneAndFilesInTheWayFail) {
  TempDir dir;
  fs::create_directory(dir.path() / "open");
  // Set explicitly because the mode from create_directory depends on the umask.
  fs::permissions(dir.path() / "open", fs::perms(0755));
  paths::create_private_dirs(dir.path() / "open" / "inner");
  EXPECT_EQ(mode_of(dir.path() / "open"), 0755u);
  EXPECT_EQ(mode_of(dir.path() / "open" / "inner"), 0700u);

  std::ofstream(dir.path() / "file") << "x";
  // A regular file stands where a parent folder is needed, so nothing can be created below it.
  EXPECT_THROW(paths::create_private_dirs(dir.path() / "file" / "below"), Failure);
}

TEST(AtomicFile, ReplacesWholeFilesWithTheGivenMode) {
  TempDir dir;
  const fs::path target = dir.path() / "lock.json";
  write_file_atomic(target, "first", 0600);
  EXPECT_EQ(slurp(target), "first");
  EXPECT_EQ(mode_of(target), 0600u);
  write_file_atomic(target, "2", 0600);
  EXPECT_EQ(slurp(target), "2");
  // The explicit length carries the zero byte; a plain literal would end at "a".
  write_file_atomic(dir.path() / "public.txt", std::string_view("a\0b", 3), 0644);
  EXPECT_EQ(slurp(dir.path() / "public.txt"), std::string("a\0b", 3));
  EXPECT_EQ(mode_of(dir.path() / "public.txt"), 0644u);
  // No temporary file is left beside the targets.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // Just lock.json and public.txt; the second write to lock.json replaced it and added no entry.
  EXPECT_EQ(entries, 2u);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFile) {
  TempDir dir;
  const fs::path target = dir.path() / "kept.txt";
  write_file_atomic(target, "old", 0600);
  fs::create_directory(dir.path() / "folder");
  // Renaming over a folder fails after the temporary file was written.
  try {
    write_file_atomic(dir.path() / "folder", "new", 0600);
    FAIL() << "a folder cannot be replaced by a file";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "Is a directory");
  }
  EXPECT_EQ(slurp(target), "old");
  // The write does not create a missing parent folder.
  EXPECT_THROW(write_file_atomic(dir.path() / "missing" / "x", "new", 0600), Failure);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // A temporary file left by the failed rename would make this three.
  EXPECT_EQ(entries, 2u);  // kept.txt and folder
}

}  // namespace
}  // namespace pelmora
