// The main window's remembered theme, read at the next start for its first colour.
#include "shell/start_look.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pelmora::shell {
namespace {

// The folder name carries the running test's own name, so tests of this suite never write to one
// another's file. SetUp makes only the folder: a test that has not called write starts with no
// file at all.
class StartLookFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pelmora-start-look-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    file_ = dir_ / "start-look";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The unnamed stream closes at the end of the statement, so the text is on disk before the next
  // read. Opening truncates, so a shorter text leaves nothing of a longer one.
  void write(const std::string& text) { std::ofstream(file_) << text; }

  std::filesystem::path dir_, file_;
};

TEST_F(StartLookFile, DarkUnlessTheFileSaysLight) {
  EXPECT_TRUE(start_look_is_dark(file_)) << "no file yet: the page's default";
  // The word must match whole and in case: "Light" and "lightish" both stay dark, while "light"
  // with a line end counts.
  const struct {
    const char* text;
    bool dark;
  } cases[] = {{"light\n", false}, {"dark\n", true}, {"", true}, {"Light", true}, {"lightish", true}};
  for (const auto& c : cases) {
    write(c.text);
    EXPECT_EQ(start_look_is_dark(file_), c.dark) << c.text;
  }
}

TEST_F(StartLookFile, RemembersTheLastThemeReported) {
  // The order covers a first write, a change, a repeat and a change back, all on one file.
  for (bool dark : {false, true, true, false}) {
    ASSERT_TRUE(remember_start_look(file_, dark));
    EXPECT_EQ(start_look_is_dark(file_), dark);
  }
  EXPECT_FALSE(remember_start_look(dir_ / "missing" / "start-look", true)) << "a folder that is not there";
}

TEST(StartLookScript, ReportsWithTheWindowKeyAndTheShellsOwnRequest) {
  const std::string script = start_look_script("k\"ey");
  EXPECT_NE(script.find(R"(var KEY="k\"ey")"), std::string::npos) << script;
  EXPECT_NE(script.find("cmd:'" + std::string(kStartLookCommand) + "'"), std::string::npos);
  EXPECT_NE(script.find("location.protocol!=='pelmora:'"), std::string::npos) << "only our own documents";
}

}  // namespace
}  // namespace pelmora::shell
