// Backup files and mail export: folders, names, the mbox form, numbered EML files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "commands/backups.h"
#include "commands/export.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "files/export_files.h"
#include "mime/writer.h"
#include "support/atomic_file.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

using testing::failure_of;
using testing::read_all;

mail::ExportMessage message(std::string subject, std::string from = "ana@example.com",
                            std::string date = "2024-03-05T09:07:02Z", std::string text = "Hola") {
  mail::ExportMessage m;
  m.from = {std::string("Ana"), std::move(from)};
  m.to = {{std::nullopt, "bea@example.com"}};
  m.subject = std::move(subject);
  m.date = std::move(date);
  m.text = std::move(text);
  return m;
}

class FilesTest : public ::testing::Test {
 protected:
  // Declared before fake, so the folder exists when the App is built and is removed after the App
  // is gone.
  testing::TempDir tmp;
  testing::FakeApp fake{tmp.path()};
  App& app = fake.app;
};

TEST_F(FilesTest, BackupWriteGoesUnderTheLastComponentInTheBackupsFolder) {
  // The "../" must not lead out of the backups folder: just the last component, x.json, is used.
  Json path = backup_write(app, "../x.json", "{\"a\":\"ñ\"}\n");
  fs::path expected = tmp.path() / "data" / "backups" / "x.json";
  EXPECT_EQ(path, expected.string());
  EXPECT_EQ(read_all(expected), "{\"a\":\"ñ\"}\n");
  struct stat st {};
  ASSERT_EQ(::stat(expected.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner and
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(backup_dir_path(app), (tmp.path() / "data" / "backups").string());
}

TEST_F(FilesTest, BackupWriteToCreatesThePickedFolderAndCancelWritesNothing) {
  // No folder stands for a cancelled dialog, which the command answers with null instead of a
  // failure.
  fake.dialogs.next_folder.reset();
  EXPECT_EQ(backup_write_to(app, "pelmora-2025-11-30.json", "{}", "Elegir"), nullptr);
  // Neither "nuevo" nor "sub" exists yet, so the command has to make the parents too.
  fake.dialogs.next_folder = tmp.path() / "nuevo" / "sub";
  Json path = backup_write_to(app, "../../pelmora-2025-11-30.json", "{}", "Elegir");
  EXPECT_EQ(path, (tmp.path() / "nuevo" / "sub" / "pelmora-2025-11-30.json").string());
  EXPECT_EQ(read_all(path.get<std::string>()), "{}");
  // Both calls asked, the cancelled one included.
  EXPECT_EQ(fake.dialogs.titles, (std::vector<std::string>{"Elegir", "Elegir"}));
}

TEST_F(FilesTest, BackupReadPickedAnswersNameAndTextAndRefusesNonUtf8) {
  EXPECT_EQ(backup_read_picked(app, "Abrir"), nullptr);
  fs::path good = tmp.path() / "pelmora-2025-11-30.json";
  { std::ofstream(good) << "{\"format\":\"pelmora.backup\",\"x\":\"ñ\"}"; }
  fake.dialogs.next_files = {good};
  Json picked = backup_read_picked(app, "Abrir");
  EXPECT_EQ(picked["name"], "pelmora-2025-11-30.json");
  EXPECT_EQ(picked["data"], "{\"format\":\"pelmora.backup\",\"x\":\"ñ\"}");

  // 0xF1 is "ñ" in Latin-1. In UTF-8 it opens a four-byte sequence, and the quote that follows
  // cannot continue one, so the text is invalid.
  fs::path latin1 = tmp.path() / "viejo.json";
  { std::ofstream(latin1) << "{\"x\":\"\xf1\"}"; }
  fake.dialogs.next_files = {latin1};
  EXPECT_NE(failure_of([&] { backup_read_picked(app, "Abrir"); }), "<no failure>");
  fake.dialogs.next_files = {tmp.path() / "gone.json"};
  EXPECT_EQ(failure_of([&] { backup_read_picked(app, "Abrir"); }), "No such file or directory");
}

// A backup is read whole: one past the bound is refused before it is read (the file here
// is sparse, so it costs no disk), and a device that never ends is no backup.
TEST_F(FilesTest, BackupReadPickedRefusesAFileOverTheBoundAndWhatIsNoFile) {
  fs::path huge = tmp.path() / "enorme.json";
  { std::ofstream(huge) << "{}"; }
  // One byte past the bound is the smallest size that must be refused.
  fs::resize_file(huge, kBackupMaxBytes + 1);
  fake.dialogs.next_files = {huge};
  EXPECT_EQ(failure_of([&] { backup_read_picked(app, "Abrir"); }), kBackupTooBig);
  // A device reports no useful size, so a size check alone would not stop it; it is refused for
  // not being a regular file, with its last component in the message.
  fake.dialogs.next_files = {"/dev/zero"};
  EXPECT_EQ(failure_of([&] { backup_read_picked(app, "Abrir"); }), "zero no es un archivo");
}

// The bound is inclusive: a file of 1000 bytes comes back whole at 1000 and not at all at 999. Too
// long gives an empty result, not the first part of the file, so a caller cannot mistake a cut
// text for a complete one.
TEST(ReadFileWithin, AnswersTheBytesUpToTheBoundAndNothingPastIt) {
  testing::TempDir tmp;
  const fs::path file = tmp.path() / "f";
  { std::ofstream(file) << std::string(1000, 'a'); }
  struct Case {
    std::size_t bound;
    bool read;
  };
  for (const Case& c : {Case{0, false}, Case{999, false}, Case{1000, true}, Case{1001, true}, Case{1u << 20, true}}) {
    auto bytes = read_file_bytes_within(file, c.bound);
    EXPECT_EQ(bytes.has_value(), c.read) << c.bound;
    if (bytes) {
      EXPECT_EQ(*bytes, std::string(1000, 'a'));
    }
  }
  // What never ends is cut at the bound.
  EXPECT_FALSE(read_file_bytes_within("/dev/zero", 4096));
  // A missing file throws instead of giving the empty result, which keeps "too big" apart from
  // "could not be read".
  EXPECT_THROW(read_file_bytes_within(tmp.path() / "gone", 10), SystemFailure);
}

TEST(MboxSeparator, DatesAndSenders) {
  EXPECT_EQ(mbox_separator_date("2024-03-05T09:07:02Z"), "Tue Mar 05 09:07:02 2024");
  // In UTC this would be 02:30 on Wednesday the 6th; the separator keeps the clock time and day as
  // written and drops the offset.
  EXPECT_EQ(mbox_separator_date("2024-03-05T23:30:00-03:00"), "Tue Mar 05 23:30:00 2024");  // its own zone
  // A date that cannot be parsed gives this fixed text and no failure, so one odd message does not
  // stop an export.
  EXPECT_EQ(mbox_separator_date(""), "Tue Jan 00 00:00:00 0000");
  EXPECT_EQ(mbox_separator_date("no es fecha"), "Tue Jan 00 00:00:00 0000");
  // Space, tab, CR and LF are taken out of the address. A space would add a field to the
  // separator, and a line break would end it early.
  EXPECT_EQ(mbox_separator_line(message("x", "a na@exa\tmple.com\r\n")),
            "From ana@example.com Tue Mar 05 09:07:02 2024\r\n");
  EXPECT_EQ(mbox_separator_line(message("x", "")), "From  Tue Mar 05 09:07:02 2024\r\n");
}

TEST(MboxEntry, QuotesFromLinesAndEndsEveryLineWithCrlf) {
  // The lines cover the quoting rule: "From Rosario" gets a ">", "From" without a following space
  // stays, and ">From antes" gets one more so that a reader can undo the quoting by removing one.
  std::string entry = mbox_entry(
      message("Hola", "ana@example.com", "2024-03-05T09:07:02Z", "Hola\nFrom Rosario\nFrom\n>From antes\nfin"));
  // rfind with position 0 can match at the very start and nowhere else, so this is a prefix test.
  EXPECT_EQ(entry.rfind("From ana@example.com Tue Mar 05 09:07:02 2024\r\n", 0), 0u);
  EXPECT_NE(entry.find("\r\n>From Rosario\r\n"), std::string::npos);
  EXPECT_NE(entry.find("\r\nFrom\r\n"), std::string::npos);
  EXPECT_NE(entry.find("\r\n>>From antes\r\n"), std::string::npos);  // mboxrd: one more ">"
  // Only one "From " line starts a message: the separator.
  std::size_t froms = 0;
  // The entry's own separator sits at offset 0 with no newline before it, so this search passes
  // over it and a correct entry counts zero.
  for (std::size_t at = entry.find("\nFrom "); at != std::string::npos; at = entry.find("\nFrom ", at + 1)) ++froms;
  EXPECT_EQ(froms, 0u);
  // The closing blank line sets the entry apart from the next separator when entries are put one
  // after another.
  EXPECT_EQ(entry.substr(entry.size() - 4), "\r\n\r\n");
  for (std::size_t i = 0; i < entry.size(); ++i)
    if (entry[i] == '\n') {
      ASSERT_TRUE(i > 0 && entry[i - 1] == '\r') << "bare LF at " << i;
    }
}

TEST_F(FilesTest, ExportWriteChecksTheListThenTheFormat) {
  // "zip" is unknown as well, yet the message is about the empty list: that check comes first. The
  // next line shows that format names are case-sensitive.
  EXPECT_EQ(failure_of([&] { mail_export_write(app, "x", "zip", {}); }), "no hay correo para exportar");
  EXPECT_EQ(failure_of([&] { mail_export_write(app, "x", "MBOX", {message("a")}); }), "formato desconocido: MBOX");
}

TEST_F(FilesTest, ExportMboxUsesTheLastComponentOfTheName) {
  Json path = mail_export_write(app, "Buzón 2024/junio", "mbox", {message("Uno"), message("Dos")});
  fs::path expected = tmp.path() / "data" / "exports" / "junio.mbox";
  EXPECT_EQ(path, expected.string());
  std::string file = read_all(expected);
  // The file is the entries joined with nothing between them, so each entry has to bring its own
  // separator and closing blank line.
  EXPECT_EQ(file, mbox_entry(message("Uno")) + mbox_entry(message("Dos")));
  EXPECT_EQ(mail_export_dir_path(app), (tmp.path() / "data" / "exports").string());
}

TEST_F(FilesTest, ExportEmlNumbersTheFiles) {
  Json path = mail_export_write(app, "respaldo", "eml", {message("Hola"), message(""), message("Re: ¿Vamos?")});
  fs::path folder = tmp.path() / "data" / "exports" / "respaldo";
  EXPECT_EQ(path, folder.string());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  // Characters outside the allowed set become one "_" each, even the two-byte "¿". The number in
  // front keeps the messages in order and the names distinct when subjects repeat.
  EXPECT_EQ(names, (std::vector<std::string>{"001-Hola.eml", "002-.eml", "003-Re_ _Vamos_.eml"}));
  EXPECT_EQ(read_all(folder / "001-Hola.eml"), mail::build_message(message("Hola")));
}

TEST_F(FilesTest, ExportEmlMovesInWholeOrLeavesNothingBehind) {
  // Asking for the path also makes the folder; without that, the stream below could not create its
  // file.
  fs::path exports = fs::path(mail_export_dir_path(app).get<std::string>());
  auto names = [](const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  // A file in the way of the folder: the export fails and its written files go too.
  std::ofstream(exports / "parcial") << "de antes";
  EXPECT_NE(failure_of([&] {
              mail_export_write(app, "parcial", "eml", {message("uno"), message("dos")});
            }),
            "<no failure>");
  // The one name left is the file that was there before, so neither finished messages nor a
  // staging folder stayed behind.
  EXPECT_EQ(names(exports), (std::vector<std::string>{"parcial"}));
  EXPECT_EQ(read_all(exports / "parcial"), "de antes");

  // Into a folder that holds other files: they stay, the numbered ones join them, no staging is left.
  fake.dialogs.next_folder = tmp.path() / "elegida";
  fs::create_directories(tmp.path() / "elegida");
  std::ofstream(tmp.path() / "elegida" / "mio.txt") << "de antes";
  EXPECT_EQ(mail_export_emls_to(app, {message("uno"), message("dos")}, "Carpeta"), (tmp.path() / "elegida").string());
  EXPECT_EQ(names(tmp.path() / "elegida"), (std::vector<std::string>{"001-uno.eml", "002-dos.eml", "mio.txt"}));
  // Looks in the parent of the chosen folder, since staging could have been made beside it; the
  // exact list above already covers the inside.
  for (const auto& n : names(tmp.path())) EXPECT_EQ(n.find(".partial"), std::string::npos) << n;
}

TEST(NumberedEmlName, KeepsTheNumberPastThreeDigitsAndPastSlashes) {
  // Three digits is a minimum width, not a limit: 7 becomes 007 and 1000 is kept whole.
  EXPECT_EQ(numbered_eml_name(1000, "x"), "1000-x");
  // The slash is replaced here. Cutting at it, as is done for a file name, would leave just "2"
  // and lose the number in front.
  EXPECT_EQ(numbered_eml_name(7, "Informe 1/2"), "007-Informe 1_2");
}

TEST_F(FilesTest, ExportToAPickedFolder) {
  // Cancel: nothing; an empty list fails only after the dialog.
  EXPECT_EQ(mail_export_write_to(app, "x", "mbox", {message("a")}, "Carpeta"), nullptr);
  fake.dialogs.next_folder = tmp.path() / "elegida";
  EXPECT_EQ(failure_of([&] { mail_export_write_to(app, "x", "mbox", {}, "Carpeta"); }), "no hay correo para exportar");
  // Two titles: the cancelled call and the one that failed on the empty list both got as far as
  // the dialog.
  EXPECT_EQ(fake.dialogs.titles.size(), 2u);
  EXPECT_EQ(mail_export_write_to(app, "x", "mbox", {message("a")}, "Carpeta"),
            (tmp.path() / "elegida" / "x.mbox").string());

  EXPECT_EQ(mail_export_eml_to(app, "Re: hola", message("a"), "Carpeta"),
            (tmp.path() / "elegida" / "Re_ hola.eml").string());

  // The numbered files go straight into the chosen folder; an empty list fails before any dialog.
  std::size_t dialogs = fake.dialogs.titles.size();
  EXPECT_EQ(failure_of([&] { mail_export_emls_to(app, {}, "Carpeta"); }), "no hay correo para exportar");
  // Unchanged count: unlike mail_export_write_to, this command checks the list before it asks for
  // a folder.
  EXPECT_EQ(fake.dialogs.titles.size(), dialogs);
  EXPECT_EQ(mail_export_emls_to(app, {message("a"), message("b")}, "Carpeta"), (tmp.path() / "elegida").string());
  EXPECT_TRUE(fs::exists(tmp.path() / "elegida" / "002-b.eml"));
  fake.dialogs.next_folder.reset();
  EXPECT_EQ(mail_export_emls_to(app, {message("c")}, "Carpeta"), nullptr);
  // 001-c.eml is the name the message would have had in the folder picked earlier; a cancel must
  // not fall back to that folder.
  EXPECT_FALSE(fs::exists(tmp.path() / "elegida" / "001-c.eml"));
}

}  // namespace
}  // namespace pelmora
