/*
 * Builds real folder trees in temporary directories and checks which icons a scan returns, in what
 * order and with which limits. The tests compare relative names; the last one covers the failure
 * texts and then runs the pick and scan commands on a fake app.
 */
#include "calendar/icon_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/command_error.h"
#include "commands/calendar.h"
#include "fakes/fake_app.h"
#include "support/base64.h"

namespace fs = std::filesystem;

namespace pelmora {
namespace {

using testing::TempDir;

// Creates the parent folders too, so a test can write a deep path in one call.
void write(const fs::path& path, std::size_t bytes, char fill = 'x') {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

std::vector<std::string> names(const std::vector<IconFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.relative);
  return out;
}

TEST(IconFolder, ByteWiseOrderSvgOnlyAndSubfoldersWithSlashes) {
  TempDir dir;
  write(dir.path() / "b.svg", 3);
  write(dir.path() / "a.SVG", 3);
  write(dir.path() / "Apple.svg", 3);
  write(dir.path() / "c.svgz", 3);
  write(dir.path() / "noext", 3);
  write(dir.path() / "sub" / "deep.svg", 3);
  auto files = scan_icon_folder(dir.path().string());
  // Capitals sort before small letters byte by byte, so "Apple.svg" comes before "a.SVG". The
  // extension matches in either case, but .svgz does not count.
  EXPECT_EQ(names(files), (std::vector<std::string>{"Apple.svg", "a.SVG", "b.svg", "sub/deep.svg"}));
  EXPECT_EQ(base64::decode(files[0].data_base64), "xxx");
}

TEST(IconFolder, DepthFileSizeCountAndTotalBounds) {
  TempDir dir;
  // Three folders down is still scanned, four is not.
  write(dir.path() / "1" / "2" / "3" / "three.svg", 1);
  write(dir.path() / "1" / "2" / "3" / "4" / "four.svg", 1);
  // An oversized file is skipped without ending the scan: small.svg is still found.
  write(dir.path() / "big.svg", 5 * 1024 * 1024);
  write(dir.path() / "small.svg", 1);
  EXPECT_EQ(names(scan_icon_folder(dir.path().string())), (std::vector<std::string>{"1/2/3/three.svg", "small.svg"}));

  TempDir many;
  // One file above the limit; the first 400 in order are kept, so i400.svg drops out.
  for (int i = 0; i < 401; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "i%03d.svg", i);
    write(many.path() / name, 1);
  }
  auto files = scan_icon_folder(many.path().string());
  ASSERT_EQ(files.size(), 400u);
  EXPECT_EQ(files.back().relative, "i399.svg");

  // Small limits show the total rule: a file that would pass the total stops its folder only.
  TempDir total;
  write(total.path() / "a" / "1.svg", 6);
  write(total.path() / "a" / "2.svg", 6);
  write(total.path() / "a" / "3.svg", 1);
  write(total.path() / "b.svg", 3);
  IconScanLimits limits;
  // a/1.svg uses 6 of 10 bytes and a/2.svg would make 12, which ends folder a, so a/3.svg is lost
  // although it would fit. b.svg then brings the total to 9.
  limits.max_total_bytes = 10;
  EXPECT_EQ(names(scan_icon_folder(total.path().string(), limits)), (std::vector<std::string>{"a/1.svg", "b.svg"}));
}

TEST(IconFolder, LinksInsideAreNotFollowedButAChosenLinkIs) {
  TempDir dir, elsewhere;
  write(elsewhere.path() / "outside.svg", 1);
  write(dir.path() / "inside.svg", 1);
  fs::create_directory_symlink(elsewhere.path(), dir.path() / "link");
  fs::create_symlink(elsewhere.path() / "outside.svg", dir.path() / "file-link.svg");
  EXPECT_EQ(names(scan_icon_folder(dir.path().string())), (std::vector<std::string>{"inside.svg"}));
  // The same link that was skipped inside the folder is followed when it is itself the chosen
  // folder.
  EXPECT_EQ(names(scan_icon_folder((dir.path() / "link").string())), (std::vector<std::string>{"outside.svg"}));
}

TEST(IconFolder, FailureTextsAndCommands) {
  TempDir dir;
  write(dir.path() / "file.svg", 1);
  auto text_of = [](const std::string& folder) {
    try {
      scan_icon_folder(folder);
    } catch (const Failure& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(text_of((dir.path() / "file.svg").string()), "La ruta elegida no es una carpeta.");
  EXPECT_EQ(text_of((dir.path() / "missing").string()), "No se pudo abrir la carpeta.");

  testing::FakeApp fake(dir.path());
  // With no folder set in the fake dialog the command answers null rather than failing.
  EXPECT_EQ(icon_folder_pick(fake.app), Json(nullptr));
  fake.dialogs.next_folder = dir.path();
  EXPECT_EQ(icon_folder_pick(fake.app), Json(dir.path().string()));
  Json scanned = icon_folder_scan(fake.app, dir.path().string());
  ASSERT_EQ(scanned.size(), 1u);
  // "eA==" is base64 for the single byte "x".
  EXPECT_EQ(scanned[0], (Json{{"relative", "file.svg"}, {"dataBase64", "eA=="}}));
}

}  // namespace
}  // namespace pelmora
