// Stopping long writes: a backup or an export cancelled at any point leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "commands/backups.h"
#include "commands/export.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "files/export_files.h"
#include "support/atomic_file.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

using testing::failure_of;
using testing::read_all;

// Letter n carries its number in subject and body, so no two letters of a batch are alike. The
// sender has a display name and the recipient has none, which puts both address forms through the
// writers.
mail::ExportMessage message(int n) {
  mail::ExportMessage m;
  m.from = {std::string("Ana"), "ana@example.com"};
  m.to = {{std::nullopt, "bea@example.com"}};
  m.subject = "Carta " + std::to_string(n);
  m.date = "2024-03-05T09:07:02Z";
  m.text = "Hola " + std::to_string(n);
  return m;
}

// Numbers run from 1 to count; a count of 0 gives an empty batch.
std::vector<mail::ExportMessage> letters(int count) {
  std::vector<mail::ExportMessage> out;
  for (int i = 1; i <= count; ++i) out.push_back(message(i));
  return out;
}

// Every entry below the folder, hidden ones included.
std::vector<std::string> entries(const fs::path& folder) {
  // Sorted because directory iteration has no fixed order, and given relative to the folder so
  // that a test can compare with plain names.
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) out.push_back(fs::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Stops on the n-th question; counts the questions.
struct StopAt {
  // The stop question turns true at question number at and stays true after it. The returned
  // function keeps a pointer to this object, so the StopAt must outlive the write it is handed to.
  int at;
  int asked = 0;
  StopAsked stop() {
    return [this] { return ++asked >= at; };
  }
};

int questions_of_a_whole_write(const fs::path& folder, const std::string& format, int count) {
  StopAt never{1 << 30};
  write_export_file(folder, "todo", format, letters(count), never.stop());
  fs::remove_all(folder / (format == "mbox" ? "todo.mbox" : "todo"));
  return never.asked;
}

class WriteCancel : public ::testing::TestWithParam<std::string> {
 protected:
  testing::TempDir tmp;
};

// The file mio.txt is there before the write, so a cleanup that removed too much fails here just
// like one that left something behind.
TEST_P(WriteCancel, StoppedAtAnyQuestionTheExportLeavesOnlyWhatWasThere) {
  const std::string format = GetParam();
  fs::path folder = tmp.path() / "salida";
  fs::create_directories(folder);
  std::ofstream(folder / "mio.txt") << "de antes";
  const int total = questions_of_a_whole_write(folder, format, 5);
  ASSERT_GE(total, 6);  // at least one question per letter and one before the file goes in place
  // The first question, one halfway and the very last: with a total of 6 the stops fall at 1, 3
  // and 6.
  for (int at : {1, total / 2, total}) {
    StopAt stop{at};
    EXPECT_THROW(write_export_file(folder, "todo", format, letters(5), stop.stop()), WriteStopped) << at;
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"mio.txt"})) << "stopped at question " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteCancel, ::testing::Values("mbox", "eml"));

TEST(AtomicWriteStop, AStoppedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  testing::TempDir tmp;
  fs::path target = tmp.path() / "respaldo.json";
  std::ofstream(target) << "viejo";
  const std::string big(size_t{3} << 20, 'x');  // three pieces
  for (int at : {1, 2, 4, 5}) {                 // before anything, between pieces, before the rename
    StopAt stop{at};
    EXPECT_THROW(write_file_atomic(target, big, 0600, stop.stop()), WriteStopped) << at;
    EXPECT_EQ(read_all(target), "viejo") << at;
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"respaldo.json"})) << at;
  }
  // The full run shows that five is the number of questions for this size, so the stop at 5 above
  // is the last possible one. Another piece size would change both numbers.
  StopAt never{1 << 30};
  write_file_atomic(target, big, 0600, never.stop());
  EXPECT_EQ(read_all(target), big);
  EXPECT_EQ(never.asked, 5);
}

class CommandCancel : public ::testing::Test {
 protected:
  // Order matters: fake is built from the path of tmp, and app refers into fake.
  testing::TempDir tmp;
  testing::FakeApp fake{tmp.path()};
  App& app = fake.app;
  fs::path picked = tmp.path() / "elegida";
  void SetUp() override { fake.dialogs.next_folder = picked; }
};

TEST_F(CommandCancel, ACancelledJobFailsWithItsSentenceAndWritesNothingWhileOtherJobsGoOn) {
  // Each cancel arrives before its job starts, so it has to be kept under the job's name until a
  // write with that name asks.
  file_write_cancel("respaldo-1");
  EXPECT_EQ(failure_of([&] { backup_write_to(app, "r.json", "{}", "Carpeta", "respaldo-1"); }), kWriteCancelled);
  file_write_cancel("export-1");
  EXPECT_EQ(failure_of([&] { mail_export_write_to(app, "x", "mbox", letters(3), "Carpeta", "export-1"); }),
            kWriteCancelled);
  file_write_cancel("export-2");
  EXPECT_EQ(failure_of([&] { mail_export_emls_to(app, letters(3), "Carpeta", "export-2"); }), kWriteCancelled);
  // The directory iterator throws on a missing folder, so this needs picked to exist by now as
  // well as to be empty.
  EXPECT_EQ(entries(picked), std::vector<std::string>{});

  // The cancel was spent on its job; another job, or none, is not touched by it.
  EXPECT_EQ(backup_write_to(app, "r.json", "{}", "Carpeta", "respaldo-1"), (picked / "r.json").string());
  // This cancel names a job that never runs here; neither an export with another name nor one with
  // no name may take it as its own.
  file_write_cancel("otro");
  EXPECT_EQ(mail_export_write_to(app, "x", "mbox", letters(2), "Carpeta", "export-3"), (picked / "x.mbox").string());
  EXPECT_EQ(mail_export_write_to(app, "y", "mbox", letters(2), "Carpeta"), (picked / "y.mbox").string());
}

}  // namespace
}  // namespace pelmora
