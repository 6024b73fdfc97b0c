/*
 * Tests the path of a page's command: its entry in the command table, the reading of its
 * arguments, and the dispatcher that answers at once or through a task. Error texts are mostly
 * compared whole, so rewording one breaks a test. Most dispatcher tests use ManualRunner, which
 * lets them look at the moment between queuing a task and running it; the last one uses a real
 * TaskPool.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "commands/mail_accounts.h"
#include "commands/mail_imap.h"
#include "commands/mail_oauth.h"
#include "commands/mail_pop3.h"
#include "fakes/fake_app.h"

namespace pelmora {
namespace {

using testing::FakeApp;
using testing::TempDir;

// The seventy of the page's table, the import's and the long writes' cancels, the updater's four
// and the page's language for the engine's own date fields. The icon folder's scan is asynchronous
// so that the page's other calls need not wait for a large folder.
TEST(CommandTable, HoldsExactlyTheSeventySevenNamesAndTwentyNineAsync) {
  // As sets, these count a name listed twice once, so the size below is the number of distinct
  // names.
  std::set<std::string> names, async;
  for (const auto& spec : command_table()) {
    names.insert(std::string(spec.name));
    if (spec.kind == CommandKind::Async) async.insert(std::string(spec.name));
  }
  EXPECT_EQ(names.size(), 77u);
  EXPECT_TRUE(names.contains("file_write_cancel"));
  EXPECT_TRUE(names.contains("app_page_language_set"));
  std::set<std::string> expected_async = {"mail_imap_folders",    "mail_imap_sync",   "mail_imap_older",
                                          "mail_imap_store",      "mail_imap_move",   "mail_imap_archive",
                                          "mail_imap_remove",     "mail_imap_append", "mail_imap_append_message",
                                          "mail_imap_attachment", "mail_imap_inline", "mail_pop3_sync",
                                          "mail_pop3_forget",     "mail_send",        "mail_account_check",
                                          "mail_account_test",    "mail_oauth_start", "mail_oauth_revoke",
                                          "mail_import_pick",     "weather_forecast", "notify_show",
                                          "event_notify_show",    "update_check",     "update_download",
                                          "update_install",       "backup_write_to",  "mail_export_write_to",
                                          "mail_export_emls_to",  "icon_folder_scan"};
  // Set equality works both ways: a command newly made async fails here just as one that stops
  // being async does.
  EXPECT_EQ(async, expected_async);
}

// Each near miss differs from "lock_read" in one way: case, a trailing blank, a hyphen, a lost
// letter, or no text at all.
TEST(CommandTable, LookupIsExactAndCaseSensitive) {
  EXPECT_NE(find_command("lock_read"), nullptr);
  for (const char* near : {"Lock_read", "lock_read ", "lock-read", "lock_rea", ""}) {
    EXPECT_EQ(find_command(near), nullptr) << near;
  }
  // The name is quoted untrimmed: its own trailing blank and the one before "not found" make two.
  EXPECT_EQ(command_not_found("Lock_read "), "Command Lock_read  not found");
}

struct ArgCase {
  const char* command;
  Json args;
  const char* error;
};

// Each case runs a real command with one flaw in its arguments and compares the whole error. Where
// both keys of attachment_open are missing, the text names `id`, so the order in which a command
// reads its arguments matters. The `before` cases sit just outside the u32 range, at -1 and
// 4294967296.
TEST(Arguments, FailBeforeTheBodyWithExactTexts) {
  TempDir dir;
  FakeApp fake(dir.path());
  const ArgCase cases[] = {
      {"attachment_open", Json::object({{"id", "x"}}),
       "invalid args `name` for command `attachment_open`: command attachment_open missing required key name"},
      {"attachment_open", Json::object(),
       "invalid args `id` for command `attachment_open`: command attachment_open missing required key id"},
      {"lock_write", Json{{"record", 5}},
       "invalid args `record` for command `lock_write`: invalid type: integer `5`, expected a string"},
      {"mail_imap_older",
       Json{{"server", {{"host", "h"}, {"port", 993}, {"security", "tls"}}},
            {"username", "u"},
            {"reference", "r"},
            {"folder", "INBOX"},
            {"before", -1},
            {"limit", 1}},
       "invalid args `before` for command `mail_imap_older`: invalid value: integer `-1`, expected u32"},
      {"mail_imap_older",
       Json{{"server", {{"host", "h"}, {"port", 993}, {"security", "tls"}}},
            {"username", "u"},
            {"reference", "r"},
            {"folder", "INBOX"},
            {"before", 4294967296ull},
            {"limit", 1}},
       "invalid args `before` for command `mail_imap_older`: invalid value: integer `4294967296`, expected u32"},
      {"mail_imap_older",
       Json{{"server", {{"host", "h"}, {"port", 993}, {"security", "tls"}}},
            {"username", "u"},
            {"reference", "r"},
            {"folder", "INBOX"},
            {"before", 1},
            {"limit", 2.5}},
       "invalid args `limit` for command `mail_imap_older`: invalid type: floating point `2.5`, expected u64"},
      {"notify_fit", Json{{"height", "tall"}},
       "invalid args `height` for command `notify_fit`: invalid type: string \"tall\", expected f64"},
      {"mail_imap_folders",
       Json{{"server", {{"host", "h"}, {"security", "tls"}}}, {"username", "u"}, {"reference", "r"}},
       "invalid args `server` for command `mail_imap_folders`: missing field `port`"},
  };
  for (const auto& c : cases) {
    // The lookup is dereferenced unchecked, so a case must name a command that is in the table.
    Outcome out = run_command(fake.app, *find_command(c.command), c.args);
    EXPECT_FALSE(out.ok) << c.command;
    EXPECT_EQ(out.error, c.error);
  }
}

TEST(Arguments, OptionalTextIsNoneWhenMissingOrNullAndExtraKeysAreIgnored) {
  Json object = {{"a", nullptr}, {"shell", 5}};
  Args args("x", object);
  EXPECT_EQ(args.optional_text("a"), std::nullopt);
  EXPECT_EQ(args.optional_text("b"), std::nullopt);
  // The same null that reads as none through optional_text is an error where text is required.
  EXPECT_THROW(args.text("a"), CommandError);
}

// The shell's own services (window:*, opener:*, process:*) read with these too.
TEST(Arguments, OptionalNumbersAndBooleansAreNoneOnlyWhenMissingOrNull) {
  // One key for each situation: a good number, a null, a real false, and two values of the wrong
  // type. "minWidth" and "resizable" are left out on purpose to stand for missing keys.
  Json object = {{"x", 12.5}, {"y", nullptr}, {"focus", false}, {"width", "wide"}, {"visible", 1}};
  Args args("window:create", object);
  EXPECT_EQ(args.optional_number("x"), 12.5);
  EXPECT_EQ(args.optional_number("y"), std::nullopt);
  EXPECT_EQ(args.optional_number("minWidth"), std::nullopt);
  // Compares against a held false, so an empty optional would fail: a caller can tell "no" from
  // "not said".
  EXPECT_EQ(args.optional_boolean("focus"), false);
  EXPECT_EQ(args.optional_boolean("resizable"), std::nullopt);
  struct Case {
    // Wrapped in a function so that the throw happens inside the loop's try, not while the table
    // is built.
    std::function<void()> read;
    std::string error;
  };
  const Case cases[] = {
      {[&] { args.optional_number("width"); },
       "invalid args `width` for command `window:create`: invalid type: string \"wide\", expected f64"},
      {[&] { args.optional_boolean("visible"); },
       "invalid args `visible` for command `window:create`: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      // Without this, a read that wrongly succeeds would pass unnoticed.
      ADD_FAILURE() << "no failure for " << c.error;
    } catch (const CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

// Stores spawned tasks and runs none of them; a test calls an entry itself when it wants the work
// done, on its own thread.
class ManualRunner : public TaskRunner {
 public:
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  std::vector<std::function<void()>> tasks;
};

TEST(Dispatcher, AnswersSyncInlineAndAsyncFromItsTaskOncePerCall) {
  TempDir dir;
  FakeApp fake(dir.path());
  ManualRunner runner;
  Dispatcher dispatcher(fake.app, runner);

  int replies = 0;
  // An unknown command is reported by the return value alone; the reply callback is not called.
  EXPECT_FALSE(dispatcher.dispatch("main", "nope", Json::object(), [&](Outcome) { ++replies; }));
  EXPECT_EQ(replies, 0);

  // An async call with a bad argument still answers, from its task.
  std::vector<Outcome> async_out;
  EXPECT_TRUE(
      dispatcher.dispatch("main", "weather_forecast", Json{{"lat", 1}}, [&](Outcome o) { async_out.push_back(o); }));
  // Still empty: the missing `lon` is not reported inline but waits for the task.
  EXPECT_TRUE(async_out.empty());
  // An ASSERT, since the next line indexes the first task and must not run without one.
  ASSERT_EQ(runner.tasks.size(), 1u);
  runner.tasks[0]();
  ASSERT_EQ(async_out.size(), 1u);
  EXPECT_EQ(async_out[0].error,
            "invalid args `lon` for command `weather_forecast`: command weather_forecast missing required key lon");
}

// The updater's commands are the main window's alone; the others answer every window.
TEST(Dispatcher, RefusesTheUpdaterToEveryWindowButMain) {
  TempDir dir;
  FakeApp fake(dir.path());
  ManualRunner runner;
  Dispatcher dispatcher(fake.app, runner);
  const char* updater[] = {"update_check", "update_download", "update_install", "update_close"};
  // "mainx" shows that the window name is matched whole, not by its beginning.
  for (const char* window :
       {"compose-new", "compose-reply-m1-forward", "event-notice", "notify", "letter-m1", "mainx"}) {
    for (const char* command : updater) {
      std::vector<Outcome> out;
      // A refusal still returns true, because the command exists and has been answered; false is
      // for unknown names.
      EXPECT_TRUE(
          dispatcher.dispatch(window, command, Json{{"version", "9.9.9"}}, [&](Outcome o) { out.push_back(o); }));
      // Refused at once, before any task could reach the release host.
      ASSERT_EQ(out.size(), 1u) << window << " " << command;
      EXPECT_FALSE(out[0].ok);
      EXPECT_EQ(out[0].error, std::string("La ventana ") + window + " no tiene permiso para " + command + ".");
    }
  }
  // Covers all 24 pairs of window and command above: not one of them queued work.
  EXPECT_TRUE(runner.tasks.empty());

  // Main is let through: the close of no pending update answers null; the check becomes a task.
  std::vector<Outcome> out;
  EXPECT_TRUE(dispatcher.dispatch("main", "update_close", Json::object(), [&](Outcome o) { out.push_back(o); }));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].ok) << out[0].error;
  EXPECT_TRUE(dispatcher.dispatch("main", "update_check", Json::object(), [&](Outcome o) { out.push_back(o); }));
  // The check is only queued and never run, so the test contacts no host.
  EXPECT_EQ(runner.tasks.size(), 1u);

  // Only the updater's commands carry a grant; every other command answers any window.
  for (const auto& spec : command_table()) {
    // Holds in both directions: an update_ command without a grant fails, and so does any other
    // command with one.
    EXPECT_EQ(spec.grant.empty(), !spec.name.starts_with("update_")) << spec.name;
  }
  out.clear();
  EXPECT_TRUE(dispatcher.dispatch("compose-new", "lock_read", Json::object(), [&](Outcome o) { out.push_back(o); }));
  ASSERT_EQ(out.size(), 1u);
  // Only the absence of the permission text is checked; whether lock_read itself succeeds is left
  // open.
  EXPECT_EQ(out[0].error.find("no tiene permiso"), std::string::npos) << out[0].error;
}

TEST(Dispatcher, SlowAsyncCallsAnswerInTheOrderTheyEnd) {
  // Two tasks on a real pool: the one that ends first replies first.
  TaskPool pool(2);
  std::promise<void> release_first;
  // A shared future can be copied into the task's lambda; a plain one cannot.
  auto first_gate = release_first.get_future().share();
  std::mutex m;
  std::vector<int> order;
  std::promise<void> both;
  std::atomic<int> done{0};
  pool.spawn([&, first_gate] {
    first_gate.wait();
    std::lock_guard l(m);
    order.push_back(1);
    // The counter reaches 2 in just one of the tasks, so the promise is set once; setting it twice
    // would throw.
    if (++done == 2) both.set_value();
  });
  pool.spawn([&] {
    {
      std::lock_guard l(m);
      order.push_back(2);
    }
    // Opened only after 2 is recorded, which makes the order certain rather than a matter of
    // timing. The lock is already released, so the first task can go straight on.
    release_first.set_value();
    if (++done == 2) both.set_value();
  });
  ASSERT_EQ(both.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Read without the mutex: both tasks have made their entries by the time the promise is set.
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace pelmora
