// The headless services of pelmora-cmd: what they print and what the tests' variables
// make the dialogs answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/command_error.h"
#include "fakes/fake_app.h"
#include "testing/headless.h"

namespace pelmora::testing {
namespace {

// Captures the printed lines in a temporary file.
class Captured {
 public:
  // The handle goes straight from the temporary file to the printer, so what a service prints can
  // be read back through lines().
  Captured() : file_(std::tmpfile()), printer(file_) {}
  ~Captured() { std::fclose(file_); }
  std::vector<Json> lines() {
    // Reading starts at the beginning, so each call returns what was printed since construction,
    // in order. A printed line has to fit in 4095 bytes with its newline, because fgets would
    // otherwise hand Json::parse only a part of it.
    std::rewind(file_);
    std::vector<Json> out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file_)) out.push_back(Json::parse(buffer));
    return out;
  }

 private:
  std::FILE* file_;

 public:
  // Declared after file_ on purpose: members are built in declaration order, and the printer is
  // given file_.
  LinePrinter printer;
};

// A null value removes the variable, which the dialogs may treat differently from one set to an
// empty text. The environment belongs to the whole process, so the tests here unset what they set.
void set_env(const char* name, const char* value) {
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

TEST(HeadlessShell, PrintsEventsAndRefusesWindows) {
  Captured out;
  HeadlessShell shell(out.printer);
  shell.emit_event("mail://watch", {{"accountId", "acc-1"}});
  shell.emit_to("notify", "notify://show", Json::array({1}));
  EXPECT_FALSE(shell.tray_set_visible(true));
  try {
    shell.create_window(WindowSpec{});
    // Reached only if create_window returns, and it ends the test there.
    FAIL();
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "no hay ventanas en una ejecución sin pantalla");
  }
  EXPECT_THROW(shell.window_exists("main"), CommandError);
  EXPECT_THROW(shell.primary_work_area(), CommandError);
  // Just the two emits leave a line: a broadcast gets the target "*", an addressed one its
  // window's name. The refused calls print nothing.
  EXPECT_EQ(out.lines(),
            (std::vector<Json>{{{"event", "mail://watch"}, {"target", "*"}, {"payload", {{"accountId", "acc-1"}}}},
                               {{"event", "notify://show"}, {"target", "notify"}, {"payload", {1}}}}));
}

TEST(HeadlessShell, FoldersFollowXdg) {
  TempDir dir;
  set_env("XDG_CONFIG_HOME", (dir.path() / "c").c_str());
  set_env("XDG_DATA_HOME", (dir.path() / "d").c_str());
  Captured out;
  HeadlessShell shell(out.printer);
  // The application's own folder name is appended to each XDG base, so a base ending in "c" gives
  // "c/app.pelmora.desktop".
  EXPECT_EQ(shell.app_config_dir(), dir.path() / "c/app.pelmora.desktop");
  EXPECT_EQ(shell.app_data_dir(), dir.path() / "d/app.pelmora.desktop");
  set_env("XDG_CONFIG_HOME", nullptr);
  set_env("XDG_DATA_HOME", nullptr);
}

TEST(EnvDialogs, AnswerFromTheTestsVariables) {
  Captured out;
  EnvDialogs dialogs(out.printer);
  set_env("PELMORA_TEST_PICK_FILES", "/tmp/a.pst:/tmp/b.mbox");
  EXPECT_EQ(dialogs.pick_files("Importar", {{"Correo", {"pst", "mbox"}}}, true),
            (std::vector<std::filesystem::path>{"/tmp/a.pst", "/tmp/b.mbox"}));
  // The variable still holds two paths, but a single choice takes the first.
  EXPECT_EQ(dialogs.pick_files("Uno", {}, false), (std::vector<std::filesystem::path>{"/tmp/a.pst"}));
  // A JSON array keeps a colon inside a path, where the plain form would split it in two.
  set_env("PELMORA_TEST_PICK_FILES", R"(["/tmp/with:colon.eml"])");
  EXPECT_EQ(dialogs.pick_files("JSON", {}, true), (std::vector<std::filesystem::path>{"/tmp/with:colon.eml"}));
  set_env("PELMORA_TEST_PICK_FILES", nullptr);
  EXPECT_TRUE(dialogs.pick_files("Nada", {}, true).empty());

  set_env("PELMORA_TEST_PICK_SAVE", "/tmp/out.pdf");
  EXPECT_EQ(dialogs.pick_save("Guardar", "factura.pdf", {}), std::filesystem::path("/tmp/out.pdf"));
  // Set but empty counts as a cancelled dialog.
  set_env("PELMORA_TEST_PICK_SAVE", "");
  EXPECT_EQ(dialogs.pick_save("Guardar", "factura.pdf", {}), std::nullopt);
  set_env("PELMORA_TEST_PICK_SAVE", nullptr);

  set_env("PELMORA_TEST_PICK_FOLDER", "/tmp/backups");
  EXPECT_EQ(dialogs.pick_folder("Carpeta"), std::filesystem::path("/tmp/backups"));
  set_env("PELMORA_TEST_PICK_FOLDER", nullptr);
  EXPECT_EQ(dialogs.pick_folder("Carpeta"), std::nullopt);

  const auto lines = out.lines();
  // Four file dialogs, two save dialogs and two folder dialogs print one line each, even when
  // nothing is picked. That puts the first save at index 4 and the last folder at index 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], (Json{{"dialog", "files"},
                            {"title", "Importar"},
                            {"filters", {{{"name", "Correo"}, {"extensions", {"pst", "mbox"}}}}},
                            {"multiple", true}}));
  EXPECT_EQ(lines[4],
            (Json{{"dialog", "save"}, {"title", "Guardar"}, {"suggested", "factura.pdf"}, {"filters", Json::array()}}));
  EXPECT_EQ(lines[7], (Json{{"dialog", "folder"}, {"title", "Carpeta"}}));
}

TEST(PrintingOpener, PrintsOrFailsOnRequest) {
  Captured out;
  PrintingOpener opener(out.printer);
  opener.open_url("https://pelmora.app");
  opener.open_path("/tmp/x.pdf");
  // The variable's text becomes the failure's message, and the failed open prints no line, so two
  // are expected below.
  set_env("PELMORA_TEST_OPEN_FAIL", "no hay programa para abrirlo");
  try {
    opener.open_path("/tmp/y.pdf");
    FAIL();
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "no hay programa para abrirlo");
  }
  set_env("PELMORA_TEST_OPEN_FAIL", nullptr);
  EXPECT_EQ(out.lines(), (std::vector<Json>{{{"open", "url"}, {"target", "https://pelmora.app"}},
                                            {{"open", "path"}, {"target", "/tmp/x.pdf"}}}));
}

}  // namespace
}  // namespace pelmora::testing
