// The attachment cache commands and save-as, over a throw-away data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "commands/attachments.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "support/base64.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

using testing::failure_of;
using testing::read_all;

class CacheTest : public ::testing::Test {
 protected:
  testing::TempDir tmp;
  testing::FakeApp fake{tmp.path()};
  App& app = fake.app;
  // A path and no more: the fixture does not create the folder, and some tests depend on it being
  // absent at the start.
  fs::path cache = tmp.path() / "data" / "attachments";
};

TEST_F(CacheTest, WriteThenReadGivesTheSameBytesInAPrivateFile) {
  // The length is given because the text holds a zero byte; without it the string would stop after
  // "PDF". The 12 bytes also include 0x01 and 0xFF, which do not survive a treatment as text.
  std::string bytes("PDF\0\x01\xff bytes", 12);
  Json path = attachment_cache_write(app, "imap:acc-1:INBOX:7:42", "foto.png", base64::encode(bytes));
  // The colons are dropped from the id, the hyphen stays, and another hyphen joins id and name.
  EXPECT_EQ(path, (cache / "imapacc-1INBOX742-foto.png").string());
  EXPECT_EQ(read_all(path.get<std::string>()), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(path.get<std::string>().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(attachment_cache_read(app, "imap:acc-1:INBOX:7:42", "foto.png"), base64::encode(bytes));
  // The same id and name replace the content.
  attachment_cache_write(app, "imap:acc-1:INBOX:7:42", "foto.png", base64::encode("new"));
  EXPECT_EQ(attachment_cache_read(app, "imap:acc-1:INBOX:7:42", "foto.png"), base64::encode("new"));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
}

TEST_F(CacheTest, BadBase64WritesNothingButTheFolderExists) {
  // Four ways to be wrong: a missing "=", data after padding, a trailing newline, and "QUJ=",
  // whose last letter carries bits that no byte uses (two bytes "AB" are "QUI="). Decoding has to
  // be strict to refuse the last one.
  for (const char* bad : {"QUJ", "QU=D", "QUJD\n", "QUJ="}) {
    std::string text = failure_of([&] { attachment_cache_write(app, "a", "b.txt", bad); });
    EXPECT_NE(text, "<no failure>") << bad;
  }
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(CacheTest, ReadOfAnythingNeverWrittenFailsWithTheSystemsText) {
  EXPECT_EQ(failure_of([&] { attachment_cache_read(app, "nope", "x.txt"); }), "No such file or directory");
}

TEST_F(CacheTest, StatsAndClearTouchOnlyFilesAndLinks) {
  attachment_cache_write(app, "one", "a.txt", base64::encode("0123456789"));
  fs::create_directories(cache / "sub");
  { std::ofstream(cache / "sub" / "inner.txt") << "keep me"; }
  fs::path outside = tmp.path() / "outside.txt";
  { std::ofstream(outside) << "not ours"; }
  // A link inside the cache to a file outside it: clearing has to remove the link and leave its
  // target alone.
  fs::create_symlink(outside, cache / "link.txt");

  Json stats = attachment_cache_stats(app);
  // Just one-a.txt counts, with its 10 bytes. Neither the link nor the file in the subfolder is
  // added.
  EXPECT_EQ(stats["files"], 1);
  EXPECT_EQ(stats["bytes"], 10);

  EXPECT_EQ(attachment_cache_clear(app), nullptr);
  EXPECT_FALSE(fs::exists(cache / "one-a.txt"));
  // symlink_status looks at the link itself; following it would report on the target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache / "link.txt")));
  EXPECT_EQ(read_all(outside), "not ours");
  EXPECT_EQ(read_all(cache / "sub" / "inner.txt"), "keep me");
  EXPECT_EQ(attachment_cache_stats(app)["files"], 0);
}

TEST_F(CacheTest, ClearOnAMissingFolderCreatesIt) {
  EXPECT_EQ(attachment_cache_clear(app), nullptr);
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_EQ(attachment_cache_dir(app), cache.string());
}

TEST_F(CacheTest, OpenHandsACachedFileToTheOpener) {
  EXPECT_EQ(failure_of([&] { attachment_open(app, "x", "never.pdf"); }), "missing: el archivo no está en la caché");
  // "x-dir.pdf" is the cache name for id "x" and name "dir.pdf", so the path exists but is a
  // folder, which does not count as a cached file.
  fs::create_directories(cache / "x-dir.pdf");
  EXPECT_EQ(failure_of([&] { attachment_open(app, "x", "dir.pdf"); }), "missing: el archivo no está en la caché");

  Json path = attachment_cache_write(app, "x", "doc.pdf", base64::encode("%PDF"));
  EXPECT_EQ(attachment_open(app, "x", "doc.pdf"), nullptr);
  ASSERT_EQ(fake.opener.opened.size(), 1u);
  EXPECT_EQ(fake.opener.opened[0], path.get<std::string>());

  // A failure of the opener gets the prefix "open: ", which separates it from "missing: ", where
  // the file has to be fetched again.
  fake.opener.fail_with = "no hay programa";
  EXPECT_EQ(failure_of([&] { attachment_open(app, "x", "doc.pdf"); }), "open: no hay programa");
  // The opener is still set to fail, yet the answer is "missing: ", so the file is checked before
  // the opener is called.
  fs::remove(path.get<std::string>());
  EXPECT_EQ(failure_of([&] { attachment_open(app, "x", "doc.pdf"); }), "missing: el archivo no está en la caché");
}

struct SaveCase {
  std::string name;    // the attachment's name
  std::string chosen;  // what the user typed in the dialog
  std::string written;
};

TEST_F(CacheTest, SaveAsAddsTheSuggestedExtensionOnlyWhenTheUserTypedNone) {
  // "informe" takes ".pdf" from the attachment, while "informe.txt" keeps what was typed.
  // "archivo." has nothing after its dot and so offers no extension. The leading dot of ".perfil"
  // belongs to the name, so ".png" is added, but the final dot of "informe." counts as a typed
  // extension.
  const std::vector<SaveCase> cases = {
      {"Informe final.pdf", "informe", "informe.pdf"},
      {"Informe final.pdf", "informe.txt", "informe.txt"},
      {"nota", "nota-copia", "nota-copia"},
      {"archivo.", "salida", "salida"},
      {"foto.png", ".perfil", ".perfil.png"},
      {"foto.png", "informe.", "informe."},
  };
  for (const SaveCase& c : cases) {
    fake.dialogs.next_save = tmp.path() / c.chosen;
    Json path = attachment_save_as(app, c.name, base64::encode("bytes"), "Guardar");
    EXPECT_EQ(path, (tmp.path() / c.written).string()) << c.name << " / " << c.chosen;
    EXPECT_EQ(read_all(tmp.path() / c.written), "bytes");
  }
  EXPECT_EQ(fake.dialogs.suggested_names.front(), "Informe final.pdf");
}

// The user chose "informe" and was never asked about "informe.pdf". When the name with the added
// extension is taken, the typed name is used as it stands.
TEST_F(CacheTest, SaveAsNeverOverwritesAFileThroughTheAddedExtension) {
  { std::ofstream(tmp.path() / "informe.pdf") << "precious"; }
  fake.dialogs.next_save = tmp.path() / "informe";
  Json path = attachment_save_as(app, "x.pdf", base64::encode("new"), "Guardar");
  EXPECT_EQ(path, (tmp.path() / "informe").string());
  EXPECT_EQ(read_all(tmp.path() / "informe.pdf"), "precious");
  EXPECT_EQ(read_all(tmp.path() / "informe"), "new");
}

TEST_F(CacheTest, SaveAsRefusesBadBase64BeforeTheDialogAndCancelWritesNothing) {
  // A path is ready, so a command that went on despite the bad text would have somewhere to write.
  fake.dialogs.next_save = tmp.path() / "out.bin";
  EXPECT_NE(failure_of([&] { attachment_save_as(app, "a.bin", "%%%%", "Guardar"); }), "<no failure>");
  // No title recorded means no dialog was shown: the data is decoded before the user is asked
  // anything.
  EXPECT_TRUE(fake.dialogs.titles.empty());
  fake.dialogs.next_save.reset();
  EXPECT_EQ(attachment_save_as(app, "a.bin", base64::encode("x"), "Guardar"), nullptr);
  EXPECT_FALSE(fs::exists(tmp.path() / "out.bin"));
}

}  // namespace
}  // namespace pelmora
