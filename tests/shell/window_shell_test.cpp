/*
 * Checks what closing the main window does and the state around it: the behaviour file, the tray,
 * the commands that change them, and the vetoes and drag data kept for windows. The first tests
 * call plain functions on files and strings. The fixture tests drive the handlers and commands on
 * a fake app, whose shell records hidden windows, events and exits instead of performing them.
 * Order matters there: until setup has built the tray, the behaviour is empty, a close ends the
 * program and tray texts go nowhere.
 */
#include "commands/windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/command_error.h"
#include "app/dispatcher.h"
#include "fakes/fake_app.h"
#include "shell/close_vetoes.h"
#include "shell/drag_payloads.h"

namespace pelmora {
namespace {

using testing::FakeApp;
using testing::TempDir;

// Binary mode keeps line ends as they are on disk, so a comparison sees the exact bytes. A file
// that can't be opened reads as empty text.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent folders first, because opening a stream creates the file but never its folder.
void put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Trimming takes Unicode white space, so a no-break space before the word goes, but a zero-width
// space stays and spoils the match. Case counts, and whatever is not exactly "quit" falls back to
// "tray", including bytes that are not UTF-8.
TEST(CloseBehaviorFile, ReadsQuitOnlyWhenTheTrimmedTextIsExactlyQuit) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    const char* expected;
  };
  const Case cases[] = {
      {"quit", "quit", "quit"},
      {"blank before, line end after", " quit\n", "quit"},
      {"tabs and CRLF", "\tquit\r\n", "quit"},
      {"no-break and ideographic spaces", "\xC2\xA0quit\xE3\x80\x80", "quit"},
      {"capitals", "QUIT", "tray"},
      {"capital Q", "Quit", "tray"},
      {"another word after", "quit now", "tray"},
      {"empty", "", "tray"},
      {"tray", "tray", "tray"},
      {"not UTF-8", "quit\xFF", "tray"},
      {"zero-width space is not white space", "\xE2\x80\x8Bquit", "tray"},
      {"missing file", std::nullopt, "tray"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, or the missing-file row would find the file of the row before
    // it.
    TempDir dir;
    auto file = dir.path() / "window-behavior.txt";
    if (c.bytes) put(file, *c.bytes);
    EXPECT_EQ(read_close_behavior(file), c.expected) << c.name;
  }
}

TEST(CloseBehaviorFile, AFolderInPlaceOfTheFileReadsAsTray) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "window-behavior.txt");
  EXPECT_EQ(read_close_behavior(dir.path() / "window-behavior.txt"), "tray");
}

TEST(CloseBehaviorFile, WriteReplacesTheWholeFileWithoutLineEndOrLeftovers) {
  TempDir dir;
  // The "nested" folder does not exist yet, so the first write has to make it; the second then
  // replaces a file that is already there.
  auto file = dir.path() / "nested" / "window-behavior.txt";
  ASSERT_TRUE(write_close_behavior(file, "tray"));
  ASSERT_TRUE(write_close_behavior(file, "quit"));
  EXPECT_EQ(slurp(file), "quit");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(CloseBehaviorFile, WriteFailsWhenTheFolderCannotBeMade) {
  TempDir dir;
  put(dir.path() / "blocker", "a file where the folder should be");
  EXPECT_FALSE(write_close_behavior(dir.path() / "blocker" / "window-behavior.txt", "quit"));
}

// Hiding without a working icon would leave no way to bring the window back, so "tray" alone is
// not enough. An unknown or empty behaviour exits even when the tray is ready.
TEST(CloseDecision, HidesOnlyWithTrayBehaviourAndAReadyTray) {
  struct Case {
    const char* behavior;
    bool ready;
    MainCloseAction expected;
  };
  const Case cases[] = {
      {"tray", true, MainCloseAction::Hide}, {"tray", false, MainCloseAction::Exit},
      {"quit", true, MainCloseAction::Exit}, {"quit", false, MainCloseAction::Exit},
      {"", true, MainCloseAction::Exit},     {"trays", true, MainCloseAction::Exit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_main_close(c.behavior, c.ready), c.expected) << c.behavior << " ready=" << c.ready;
  }
}

// An empty id and no match are different answers: "letter-" gives an empty string, while "letter",
// which lacks the dash, gives none.
TEST(LetterClosed, TakesTheIdAfterTheExactPrefix) {
  EXPECT_EQ(letter_closed_id("letter-imap:a:INBOX:1:2"), "imap:a:INBOX:1:2");
  EXPECT_EQ(letter_closed_id("letter-"), "");
  EXPECT_EQ(letter_closed_id("letter"), std::nullopt);
  EXPECT_EQ(letter_closed_id("Letter-x"), std::nullopt);
  EXPECT_EQ(letter_closed_id("compose-new"), std::nullopt);
}

// The members are initialised in the order they are declared: the fake app needs the folder's
// path, and the reference needs the fake app. Keep that order when adding fields.
struct ShellFixture : ::testing::Test {
  TempDir dir;
  FakeApp fake{dir.path()};
  App& app = fake.app;
  std::ostringstream err;
  std::filesystem::path behavior_file() { return dir.path() / "config" / "window-behavior.txt"; }
  // The callback stands for the attempt to place the icon: no value means it worked, and a text is
  // the reason it failed. Messages go to err, where a test can read them.
  void setup(std::optional<std::string> tray_failure = std::nullopt) {
    build_tray(
        app, [&] { return tray_failure; }, err);
  }
};

TEST_F(ShellFixture, StateStartsEmptyUntilTheSetupHookRuns) {
  EXPECT_EQ(fake.states.shell.behavior(), "");
  EXPECT_FALSE(fake.states.shell.tray_ready());
  EXPECT_FALSE(fake.states.shell.tray_items());
  // The empty behaviour is not "tray", so this close takes the exit branch and hides nothing.
  handle_main_close_request(app);  // before setup a close ends the program
  EXPECT_EQ(fake.shell.exit_code, 0);
  EXPECT_TRUE(fake.shell.hidden.empty());
}

TEST_F(ShellFixture, SetupWithATrayShowsTheIconForTrayAndHidesItForQuit) {
  put(behavior_file(), "quit\n");
  setup();
  EXPECT_EQ(fake.states.shell.behavior(), "quit");
  EXPECT_TRUE(fake.states.shell.tray_ready());
  ASSERT_TRUE(fake.states.shell.tray_items());
  EXPECT_EQ(fake.states.shell.tray_items()->compose, "Escribir un correo");
  EXPECT_FALSE(fake.shell.tray_visible);
  EXPECT_EQ(err.str(), "");

  // A second app in its own folder has no behaviour file, so it gets the default, "tray", and
  // shows its icon. The first app's "quit" can't reach it.
  FakeApp other(dir.path() / "other");
  build_tray(
      other.app, [] { return std::nullopt; }, err);
  EXPECT_EQ(other.states.shell.behavior(), "tray");
  EXPECT_TRUE(other.shell.tray_visible);
}

TEST_F(ShellFixture, SetupWithoutATrayWritesTheOneLineAndClosingQuits) {
  // The failure changes only readiness. The behaviour still reads "tray", and the close below
  // exits because both are needed to hide.
  setup("no hay un área de notificación en el escritorio");
  EXPECT_EQ(err.str(),
            "Pelmora: no se pudo poner el icono en la barra del sistema: no hay un área de notificación en el "
            "escritorio\n");
  EXPECT_EQ(fake.states.shell.behavior(), "tray");
  EXPECT_FALSE(fake.states.shell.tray_ready());
  handle_main_close_request(app);
  EXPECT_EQ(fake.shell.exit_code, 0);
  EXPECT_TRUE(fake.shell.hidden.empty());
}

TEST_F(ShellFixture, CloseHidesWithTrayAndExitsWithQuit) {
  setup();
  handle_main_close_request(app);
  EXPECT_EQ(fake.shell.hidden, std::vector<std::string>{"main"});
  EXPECT_FALSE(fake.shell.exit_code);

  // The new behaviour applies at once: the icon goes with this call and the very next close exits,
  // with no new setup.
  EXPECT_EQ(app_close_behavior_set(app, "quit"), nullptr);
  EXPECT_FALSE(fake.shell.tray_visible);
  handle_main_close_request(app);
  EXPECT_EQ(fake.shell.exit_code, 0);
  // Main is asked to save first; the program quits by itself after the limit.
  const auto events = fake.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].event, kQuitRequested);
  EXPECT_EQ(fake.shell.exit_delay, kQuitSaveLimit);
}

// The command trims and normalises before it stores, so the state, the file and the icon must
// agree after every call. For example "  quit " is kept as "quit", while "Quit" becomes "tray".
TEST_F(ShellFixture, CloseBehaviorSetNormalisesStoresAndWrites) {
  setup();
  struct Case {
    const char* given;
    const char* stored;
  };
  for (const Case& c : {Case{"quit", "quit"}, Case{"Quit", "tray"}, Case{"  quit ", "quit"}, Case{"", "tray"}}) {
    EXPECT_EQ(app_close_behavior_set(app, c.given), nullptr);
    EXPECT_EQ(fake.states.shell.behavior(), c.stored) << c.given;
    EXPECT_EQ(slurp(behavior_file()), c.stored) << c.given;
    EXPECT_EQ(fake.shell.tray_visible, std::string(c.stored) == "tray") << c.given;
  }
}

TEST_F(ShellFixture, CloseBehaviorSetStillAppliesWhenTheFileCannotBeWritten) {
  // A plain file where the folder should be makes the write fail. The command still returns
  // normally and the choice holds in memory.
  put(dir.path() / "config", "a file where the config folder should be");
  EXPECT_EQ(app_close_behavior_set(app, "quit"), nullptr);
  EXPECT_EQ(fake.states.shell.behavior(), "quit");
}

// The first part takes two or three letters, so "e" and "espa" fail. Later parts follow a single
// dash: one character, as in "es-E", is too short and nine are too many. Underscores, commas and
// dots are refused.
TEST_F(ShellFixture, PageLanguageReachesTheShellOnlyAsAPlainTag) {
  struct Case {
    const char* given;
    bool taken;
  };
  const Case cases[] = {
      {"es", true},    {"en-GB", true},  {"es-419", true},       {"zh-Hant-TW", true}, {"", false},
      {"e", false},    {"espa", false},  {"es-", false},         {"-es", false},       {"es_ES", false},
      {"es-E", false}, {"es,en", false}, {"es-ES.UTF-8", false}, {"1e", false},        {"es-abcdefghi", false},
  };
  for (const auto& c : cases) {
    // Reset for every case, so a refused tag can be told from one that was passed on.
    fake.shell.page_language = "before";
    if (c.taken) {
      EXPECT_EQ(app_page_language_set(app, c.given), nullptr) << c.given;
      EXPECT_EQ(fake.shell.page_language, c.given);
    } else {
      EXPECT_THROW(app_page_language_set(app, c.given), CommandError) << c.given;
      EXPECT_EQ(fake.shell.page_language, "before") << c.given;
    }
  }
}

TEST_F(ShellFixture, TrayTextsChangeOnlyOnceTheTrayExists) {
  // Before setup both commands succeed without an error, but nothing reaches the shell.
  EXPECT_EQ(app_tray_labels_set(app, "Mostrar", "Escribir", "Cerrar"), nullptr);
  EXPECT_EQ(app_tray_status_set(app, 3, "3 sin leer", "3 correos sin leer"), nullptr);
  EXPECT_TRUE(fake.shell.tray_labels.empty());
  EXPECT_EQ(fake.shell.tray_status.first, "");

  setup();
  EXPECT_EQ(app_tray_labels_set(app, "Show", "Write", "Quit"), nullptr);
  EXPECT_EQ(fake.shell.tray_labels, (std::vector<std::string>{"Show", "Write", "Quit"}));
  EXPECT_EQ(app_tray_status_set(app, 2, "Pelmora · 2", "2 unread"), nullptr);
  EXPECT_EQ(fake.shell.tray_status, std::make_pair(std::string("Pelmora · 2"), std::string("2 unread")));
  // The stored texts must follow the commands as well as the shell does, so both are checked.
  auto items = fake.states.shell.tray_items();
  ASSERT_TRUE(items);
  EXPECT_EQ(items->status, "2 unread");
  EXPECT_EQ(items->quit, "Quit");
}

TEST_F(ShellFixture, TrayStatusRefusesAnUnreadCountOutsideU32AndChangesNothing) {
  setup();
  const CommandSpec* spec = find_command("app_tray_status_set");
  ASSERT_NE(spec, nullptr);
  // 4294967296 is one past the largest 32-bit unsigned value, and 4294967295, tried below, is the
  // last one taken. Fractions, strings and null are refused too, before the command changes
  // anything.
  for (Json unread : {Json(-1), Json(2.5), Json(4294967296LL), Json("3"), Json(nullptr)}) {
    Outcome outcome = run_command(app, *spec, Json{{"unread", unread}, {"tooltip", "t"}, {"status", "s"}});
    EXPECT_FALSE(outcome.ok) << unread;
    // A find from the end limited to position 0 matches only at the start, so this checks the
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(outcome.error.rfind("invalid args `unread` for command `app_tray_status_set`: ", 0), 0u) << outcome.error;
  }
  EXPECT_EQ(fake.shell.tray_status.first, "");
  Outcome fine = run_command(app, *spec, Json{{"unread", 4294967295LL}, {"tooltip", "t"}, {"status", "s"}});
  EXPECT_TRUE(fine.ok) << fine.error;
  EXPECT_EQ(fake.shell.tray_status.second, "s");
}

TEST_F(ShellFixture, TrayMenuItemsAct) {
  on_tray_menu(app, "tray-show");
  EXPECT_EQ(fake.shell.main_shown, 1);
  // Composing brings the main window forward as well, hence the count of two, and then sends it
  // the event.
  on_tray_menu(app, "tray-compose");
  EXPECT_EQ(fake.shell.main_shown, 2);
  auto events = fake.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].event, "tray-compose");
  EXPECT_TRUE(events[0].payload.is_null());
  // The status entry only shows text, so choosing it must not end the program.
  on_tray_menu(app, "tray-status");
  EXPECT_FALSE(fake.shell.exit_code);
  on_tray_menu(app, "tray-quit");
  EXPECT_EQ(fake.shell.exit_code, 0);
  EXPECT_EQ(fake.shell.exit_delay, kQuitSaveLimit);
  EXPECT_EQ(fake.shell.events().back().event, kQuitRequested);
}

// Of the six labels only the first two carry the exact prefix. "letter-" still announces itself,
// with an empty id, so two events are expected.
TEST_F(ShellFixture, DestroyedLetterWindowsAnnounceTheirIdToMainOnly) {
  for (const char* label : {"letter-m1", "letter-", "letter", "Letter-x", "compose-new", "mainly"}) {
    handle_window_destroyed(app, label);
  }
  auto events = fake.shell.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].event, "letter-closed");
  EXPECT_EQ(events[0].payload, "m1");
  EXPECT_EQ(events[1].payload, "");
  EXPECT_EQ(fake.shell.main_shown, 0) << "the main window is not brought forward";
}

TEST_F(ShellFixture, SecondInstanceBringsMainForward) {
  on_second_instance(app);
  EXPECT_EQ(fake.shell.main_shown, 1);
}

// Every label in the loop gets a veto, yet only those starting with "compose-" are asked. The main
// window goes to its own hook whatever it holds, and "compose-3", which never set one, closes
// directly.
TEST(CloseVetoes, ADesktopCloseAsksOnlyTheComposeWindowThatHoldsAVeto) {
  shell::CloseVetoes vetoes;
  for (const char* label : {"compose-new", "compose-2", "letter-m1", "main", "event-notice", "Compose-x"}) {
    vetoes.set(label, true);
  }
  struct Case {
    const char* label;
    shell::CloseAction action;
  };
  const Case cases[] = {
      {"main", shell::CloseAction::MainHook},     {"compose-new", shell::CloseAction::AskPage},
      {"compose-2", shell::CloseAction::AskPage}, {"compose-3", shell::CloseAction::Close},
      {"letter-m1", shell::CloseAction::Close},   {"event-notice", shell::CloseAction::Close},
      {"Compose-x", shell::CloseAction::Close},   {"", shell::CloseAction::Close},
  };
  for (const auto& c : cases) EXPECT_EQ(vetoes.on_request(c.label), c.action) << c.label;
}

// Releasing and setting to false both end a veto, and only for the label given.
TEST(CloseVetoes, ThePagesOwnCloseOrTurningItOffLetsTheNextRequestThrough) {
  shell::CloseVetoes vetoes;
  vetoes.set("compose-a", true);
  vetoes.set("compose-b", true);
  vetoes.release("compose-a");  // the page answered "close" itself
  EXPECT_EQ(vetoes.on_request("compose-a"), shell::CloseAction::Close);
  EXPECT_EQ(vetoes.on_request("compose-b"), shell::CloseAction::AskPage) << "other windows keep theirs";
  vetoes.set("compose-b", false);
  EXPECT_EQ(vetoes.on_request("compose-b"), shell::CloseAction::Close);
  vetoes.set("compose-b", false);  // twice changes nothing
  EXPECT_FALSE(vetoes.holds("compose-b"));
}

// One payload is held per type: the second put for the attachment type replaces "a1" with "a2",
// while "text/plain" keeps its own. Asking for a type that holds nothing leaves the others in
// place.
TEST(DragPayloads, TakeHandsTheDataOverOnceAndOnlyForItsType) {
  shell::DragPayloads drags;
  const std::string type = "application/x-pelmora-attachment";
  EXPECT_EQ(drags.take(type), std::nullopt);
  EXPECT_TRUE(drags.put(type, R"({"id":"a1","name":"plano.pdf"})"));
  EXPECT_TRUE(drags.put("text/plain", "hola"));
  EXPECT_TRUE(drags.put(type, R"({"id":"a2","name":"foto.jpg"})"));  // a newer drag replaces the old one
  EXPECT_EQ(drags.take("application/x-pelmora-other"), std::nullopt);
  EXPECT_EQ(drags.take(type), R"({"id":"a2","name":"foto.jpg"})");
  EXPECT_EQ(drags.take(type), std::nullopt) << "a drop takes it once";
  EXPECT_EQ(drags.take("text/plain"), "hola");
}

// The limit is inclusive: exactly kMaxBytes is accepted and one byte more is refused, with nothing
// stored. An empty payload is valid, and taking it gives an empty string, not the absent value.
TEST(DragPayloads, RefusesAnEmptyTypeAndAnOversizedPayload) {
  shell::DragPayloads drags;
  EXPECT_FALSE(drags.put("", "x"));
  EXPECT_FALSE(drags.put("t", std::string(shell::DragPayloads::kMaxBytes + 1, 'x')));
  EXPECT_EQ(drags.take("t"), std::nullopt);
  EXPECT_TRUE(drags.put("t", std::string(shell::DragPayloads::kMaxBytes, 'x')));
  EXPECT_EQ(drags.take("t")->size(), shell::DragPayloads::kMaxBytes);
  EXPECT_TRUE(drags.put("t", ""));
  EXPECT_EQ(drags.take("t"), "");
}

}  // namespace
}  // namespace pelmora
