/*
 * Stands between command code and a test: the fakes record what the code asks for and answer from
 * public fields the test fills in beforehand. FakeApp holds one of each and builds an App on them,
 * so a value set in a fake is what the next command sees, and a call made by a command can be read
 * back from the fake afterwards. The usual order is to make a TempDir, root a FakeApp in it, set
 * the answers, run the command and then look at the recorded fields. Fakes that write to disk do
 * not exist here: the shell hands out paths under the root and leaves creating them to the
 * commands.
 */
#pragma once
// In-memory stand-ins for the platform services, so command bodies run without GTK.
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/command_error.h"
#include "app/managed_states.h"

namespace pelmora::testing {

struct EmittedEvent {
  std::string target;  // "*" for every window
  std::string event;
  Json payload;
};

// The mutex covers the event list alone. The other fields are read and written without it, so a
// test that lets another thread change them has to wait for that thread before looking.
class FakeShell : public Shell {
 public:
  explicit FakeShell(std::filesystem::path root) : root_(std::move(root)) {}
  void emit_event(const std::string& event, const Json& payload) override { record("*", event, payload); }
  void emit_to(const std::string& label, const std::string& event, const Json& payload) override {
    record(label, event, payload);
  }
  void show_main_window() override { ++main_shown; }
  // Just names the folder. It does not exist until a command makes it, which lets tests check that
  // commands create it themselves.
  std::filesystem::path app_data_dir() override { return root_ / "data"; }
  std::filesystem::path app_config_dir() override { return root_ / "config"; }
  bool window_exists(const std::string& label) override { return windows.count(label) > 0; }
  void create_window(const WindowSpec& spec) override { windows[spec.label] = spec; }
  void show_window(const std::string& label, bool focus) override { shown.emplace_back(label, focus); }
  void hide_window(const std::string& label) override { hidden.push_back(label); }
  void place_window(const std::string& label, const Rect& r) override { placed[label] = r; }
  // Answers from place_window and user_moves; a window that was created but never placed has no
  // rectangle.
  std::optional<Rect> window_rect(const std::string& label) override {
    auto it = placed.find(label);
    if (it == placed.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Rect> primary_work_area() override { return work_area; }
  double scale_factor() override { return scale; }
  // One handler per label: registering again replaces the earlier one.
  void on_window_moved(const std::string& label, std::function<void(int, int)> handler) override {
    move_handlers[label] = std::move(handler);
  }
  // Simulates the user dropping the window at x, y.
  void user_moves(const std::string& label, int x, int y) {
    // operator[] adds an entry for a label never placed, so a move is enough for window_rect to
    // answer from then on.
    placed[label].x = x;
    placed[label].y = y;
    // The new position is already stored, so a handler that asks window_rect sees it. The count
    // comes first because operator[] would insert an empty function, and calling that throws.
    if (move_handlers.count(label)) move_handlers[label](x, y);
  }
  bool tray_set_visible(bool visible) override {
    // The wish is kept even when has_tray is false; the result tells the caller whether there is a
    // tray at all.
    tray_visible = visible;
    return has_tray;
  }
  void tray_set_labels(const std::string& s, const std::string& c, const std::string& q) override {
    tray_labels = {s, c, q};
  }
  void tray_set_status(const std::string& tooltip, const std::string& status) override {
    tray_status = {tooltip, status};
  }
  void set_page_language(const std::string& language) override { page_language = language; }
  std::string page_language;
  // Returns to the caller, unlike a real exit, so code after the call still runs under test.
  void exit(int code) override { exit_code = code; }
  void exit_after(int code, std::chrono::milliseconds delay) override {
    // Nothing waits: the delay is noted and the exit code is set at once. After a plain exit() the
    // delay stays empty.
    exit_delay = delay;
    exit(code);
  }
  std::optional<std::chrono::milliseconds> exit_delay;
  void set_relaunch_program(const std::filesystem::path& program) override { relaunch_program = program; }
  std::filesystem::path relaunch_program;

  // Hands out a copy made under the lock, so a test can walk it while another thread still emits.
  std::vector<EmittedEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  int main_shown = 0;
  std::map<std::string, WindowSpec> windows;
  std::vector<std::pair<std::string, bool>> shown;
  std::vector<std::string> hidden;
  std::map<std::string, Rect> placed;
  std::map<std::string, std::function<void(int, int)>> move_handlers;
  std::optional<Rect> work_area = Rect{0, 0, 1920, 1040};
  double scale = 1.0;
  bool has_tray = true;
  bool tray_visible = false;
  std::vector<std::string> tray_labels;
  std::pair<std::string, std::string> tray_status;
  // Empty until exit is called, which keeps "never exited" apart from exit code 0.
  std::optional<int> exit_code;

 private:
  void record(const std::string& target, const std::string& event, const Json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({target, event, payload});
  }
  std::filesystem::path root_;
  std::mutex mutex_;
  std::vector<EmittedEvent> events_;
};

class FakeDialogs : public Dialogs {
 public:
  // The filters and the flag are ignored and next_files is not used up: the same answer comes back
  // until the test changes it. An empty list plays the cancelled dialog. The title is recorded
  // either way, so tests can count dialogs.
  std::vector<std::filesystem::path> pick_files(const std::string& title, const std::vector<FileFilter>&,
                                                bool) override {
    titles.push_back(title);
    return next_files;
  }
  std::optional<std::filesystem::path> pick_save(const std::string& title, const std::string& suggested,
                                                 const std::vector<FileFilter>&) override {
    titles.push_back(title);
    suggested_names.push_back(suggested);
    return next_save;
  }
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override {
    titles.push_back(title);
    return next_folder;
  }
  std::vector<std::filesystem::path> next_files;
  std::optional<std::filesystem::path> next_save;
  std::optional<std::filesystem::path> next_folder;
  std::vector<std::string> titles;
  std::vector<std::string> suggested_names;
};

class FakeOpener : public Opener {
 public:
  void open_path(const std::filesystem::path& path) override {
    // Throws before recording, so opened lists just the calls that succeeded.
    if (!fail_with.empty()) throw CommandError(fail_with);
    opened.push_back(path.string());
  }
  void open_url(const std::string& url) override {
    if (!fail_with.empty()) throw CommandError(fail_with);
    opened.push_back(url);
  }
  std::vector<std::string> opened;
  std::string fail_with;
};

class FakeKeyring : public Keyring {
 public:
  std::optional<std::string> get(const std::string& service, const std::string& user) override {
    std::lock_guard lock(mutex_);
    auto it = entries.find({service, user});
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& service, const std::string& user, const std::string& secret) override {
    std::lock_guard lock(mutex_);
    entries[{service, user}] = secret;
  }
  bool remove(const std::string& service, const std::string& user) override {
    std::lock_guard lock(mutex_);
    return entries.erase({service, user}) > 0;
  }
  // Public for tests to fill or inspect directly; such access bypasses the mutex that the methods
  // take.
  std::map<std::pair<std::string, std::string>, std::string> entries;

 private:
  std::mutex mutex_;
};

class FixedClock : public Clock {
 public:
  int64_t now_ms() override { return now; }
  int64_t now = 1'765'000'000'000;  // 2025-12-06
};

// A complete App over fakes, rooted in a throw-away folder.
struct FakeApp {
  explicit FakeApp(std::filesystem::path root) : shell(std::move(root)) {}
  FakeShell shell;
  FakeDialogs dialogs;
  FakeOpener opener;
  FakeKeyring keyring;
  FixedClock clock;
  ManagedStates states;
  // Stays last: members are built in order of declaration and destroyed in reverse, so the fakes
  // exist before the App is built on them and outlive it.
  App app{shell, dialogs, opener, keyring, clock, states};
};

// A fresh temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
  // writable buffer; the pointer it returns is that same buffer.
  char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}
inline TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form does not throw on a failed removal, which matters in a destructor, where
  // an escaping exception would end the whole test program.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace pelmora::testing
