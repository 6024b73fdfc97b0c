/*
 * Checks how the lock record is stored as one file, lock.json, in the data folder. Most checks go
 * through call, which looks a command up by name and runs it as the dispatcher would, so argument
 * checks and the turning of failures into an Outcome are covered too. Reading gives the stored
 * text or null when there is no file; writing replaces the text, or deletes the file when no
 * record is given.
 */
#include "files/lock_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/command_error.h"
#include "app/dispatcher.h"
#include "commands/lock.h"
#include "fakes/fake_app.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;
using testing::TempDir;

const char* kRecord =
    R"({"version":1,"algorithm":"PBKDF2-SHA256","iterations":120000,"salt":"AAAAAAAAAAAAAAAAAAAAAA==","hash":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="})";

// The lookup result is dereferenced directly, so the name has to be that of a registered command.
Outcome call(FakeApp& fake, const char* name, const Json& args) {
  return run_command(fake.app, *find_command(name), args);
}

class LockTest : public ::testing::Test {
 protected:
  // file is worked out from fake, and fake from dir, so the three members must stay declared in
  // this order.
  LockTest() : fake(dir.path()), file(fake.shell.app_data_dir() / "lock.json") {}
  TempDir dir;
  FakeApp fake;
  fs::path file;
};

TEST_F(LockTest, WriteReadAndRemoveThroughTheDispatcher) {
  EXPECT_EQ(call(fake, "lock_read", Json::object()).value, nullptr);  // no file: no lock
  EXPECT_TRUE(fs::is_directory(fake.shell.app_data_dir()));           // the folder is made on the way

  Outcome written = call(fake, "lock_write", {{"record", kRecord}});
  EXPECT_TRUE(written.ok);
  EXPECT_EQ(written.value, nullptr);
  EXPECT_EQ(call(fake, "lock_read", Json::object()).value, kRecord);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A shorter record replaces the whole text.
  call(fake, "lock_write", {{"record", "{}"}});
  EXPECT_EQ(call(fake, "lock_read", Json::object()).value, "{}");

  // No record (null or absent) deletes the file; deleting twice is no error.
  EXPECT_TRUE(call(fake, "lock_write", {{"record", nullptr}}).ok);
  EXPECT_FALSE(fs::exists(file));
  Outcome again = call(fake, "lock_write", Json::object());
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(call(fake, "lock_read", Json::object()).value, nullptr);

  // Only the file is written: no temporary file stays beside it.
  call(fake, "lock_write", {{"record", kRecord}});
  std::size_t entries = 0;
  // lock.json adds 1 and anything else adds 100, so a total of 1 means that this file is there and
  // is alone.
  for (const auto& e : fs::directory_iterator(fake.shell.app_data_dir())) entries += e.path() == file ? 1 : 100;
  EXPECT_EQ(entries, 1u);
}

TEST_F(LockTest, AnyTextIsKeptAsItIs) {
  // The store does not parse: text that is no JSON, or has line breaks in it, comes back
  // unchanged.
  for (const char* text : {"not json", "", "ñ \n\t {"}) {
    lock_write(fake.app, std::string(text));
    EXPECT_EQ(lock_read(fake.app), text);
  }
}

TEST_F(LockTest, FailuresAreTheSystemsText) {
  const auto failure = [&](const char* name, const Json& args) {
    Outcome o = call(fake, name, args);
    EXPECT_FALSE(o.ok) << name;
    return o.error;
  };
  fs::create_directories(fake.shell.app_data_dir());
  // 0xFF and 0xFE occur nowhere in valid UTF-8, so reading fails instead of passing on damaged
  // text.
  std::ofstream(file, std::ios::binary) << "\xff\xfe";
  EXPECT_EQ(failure("lock_read", Json::object()), "stream did not contain valid UTF-8");

  fs::remove(file);
  fs::create_directory(file);  // a folder where the file should be
  EXPECT_EQ(failure("lock_read", Json::object()), "Is a directory");
  EXPECT_EQ(failure("lock_write", {{"record", "x"}}), "Is a directory");
  // With no record the command deletes, but it must not take a folder for the lock file: this
  // fails and the folder stays.
  EXPECT_EQ(failure("lock_write", Json::object()), "Is a directory");
  fs::remove(file);

  // The data folder cannot be made: a file stands in its way.
  TempDir other;
  // Needs a root of its own, because the fixture's data folder already exists by now.
  FakeApp blocked(other.path());
  std::ofstream(other.path() / "data") << "x";
  EXPECT_EQ(run_command(blocked.app, *find_command("lock_read"), Json::object()).error, "Not a directory");
  EXPECT_EQ(run_command(blocked.app, *find_command("lock_write"), {{"record", "x"}}).error, "Not a directory");

  // The dispatcher refuses the wrong type before the command body runs, and the message names both
  // argument and command.
  EXPECT_EQ(failure("lock_write", {{"record", 5}}),
            "invalid args `record` for command `lock_write`: invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace pelmora
