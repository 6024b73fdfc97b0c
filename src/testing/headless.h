#pragma once
// Services for running commands without a window (pelmora-cmd, test builds only):
// real XDG folders, events and would-be openings printed as JSON lines, dialogs
// answered from environment variables set by the test.
#include <cstdio>
#include <memory>
#include <mutex>

#include "app/app.h"

namespace pelmora::testing {

// One JSON value per line, whole lines only, from any thread.
class LinePrinter {
 public:
  explicit LinePrinter(std::FILE* out) : out_(out) {}
  void print(const Json& line);
  void print_text(const std::string& line);

 private:
  std::FILE* out_;
  std::mutex mutex_;
};

// Window calls fail: there is no window in a headless run.
inline constexpr const char* kNoWindows = "no hay ventanas en una ejecución sin pantalla";

class HeadlessShell : public Shell {
 public:
  explicit HeadlessShell(LinePrinter& out) : out_(out) {}
  void emit_event(const std::string& event, const Json& payload) override;
  void emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void show_main_window() override;
  std::filesystem::path app_data_dir() override;
  std::filesystem::path app_config_dir() override;
  bool window_exists(const std::string& label) override;
  void create_window(const WindowSpec& spec) override;
  void show_window(const std::string& label, bool focus) override;
  void hide_window(const std::string& label) override;
  void place_window(const std::string& label, const Rect& physical) override;
  std::optional<Rect> window_rect(const std::string& label) override;
  std::optional<Rect> primary_work_area() override;
  double scale_factor() override;
  bool tray_set_visible(bool visible) override;  // no tray: false
  void tray_set_labels(const std::string& show, const std::string& compose, const std::string& quit) override;
  void tray_set_status(const std::string& tooltip, const std::string& status) override;
  void exit(int code) override;

 private:
  LinePrinter& out_;
};

// PELMORA_TEST_PICK_FILES: paths separated by ":" (or a JSON array of paths);
// PELMORA_TEST_PICK_SAVE, PELMORA_TEST_PICK_FOLDER: one path. Unset or empty: the user
// cancels. Every dialog shown is printed as {"dialog": kind, "title": ..., ...}.
class EnvDialogs : public Dialogs {
 public:
  explicit EnvDialogs(LinePrinter& out) : out_(out) {}
  std::vector<std::filesystem::path> pick_files(const std::string& title, const std::vector<FileFilter>& filters,
                                                bool multiple) override;
  std::optional<std::filesystem::path> pick_save(const std::string& title, const std::string& suggested_name,
                                                 const std::vector<FileFilter>& filters) override;
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override;

 private:
  LinePrinter& out_;
};

// Prints {"open": "url"|"path", "target": ...} instead of opening; PELMORA_TEST_OPEN_FAIL
// makes it fail with that text.
class PrintingOpener : public Opener {
 public:
  explicit PrintingOpener(LinePrinter& out) : out_(out) {}
  void open_path(const std::filesystem::path& path) override;
  void open_url(const std::string& url) override;

 private:
  LinePrinter& out_;
};

class SystemClock : public Clock {
 public:
  int64_t now_ms() override;
};

// The system keyring when this build has one.
std::unique_ptr<Keyring> make_runner_keyring();

}  // namespace pelmora::testing
