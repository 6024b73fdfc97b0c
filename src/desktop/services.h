#pragma once
// The desktop services a command body reaches through interfaces: windows and events,
// native dialogs and the opener (GTK in the program, fakes in tests).
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace pelmora {

struct WindowSpec {
  std::string label;
  std::string url;  // page address relative to the embedded root, e.g. "index.html?surface=notify"
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  std::optional<int> x, y;  // physical pixels; none means centred
  bool frameless = false;
  bool transparent = false;
  bool visible = true;
  bool focused = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool shadow = true;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Windows and events. Every member may be called from any thread; the GTK
// implementation hops to the main loop and waits where it must answer.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void emit_event(const std::string& event, const Json& payload) = 0;  // every window
  virtual void emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;
  virtual void show_main_window() = 0;  // show, unminimise, focus
  virtual std::filesystem::path app_data_dir() = 0;
  virtual std::filesystem::path app_config_dir() = 0;

  virtual bool window_exists(const std::string& label) = 0;
  virtual void create_window(const WindowSpec& spec) = 0;
  virtual void show_window(const std::string& label, bool focus) = 0;
  virtual void hide_window(const std::string& label) = 0;
  virtual void place_window(const std::string& label, const Rect& physical) = 0;
  virtual std::optional<Rect> window_rect(const std::string& label) = 0;  // physical pixels
  virtual std::optional<Rect> primary_work_area() = 0;                    // physical pixels
  virtual double scale_factor() = 0;
  // Called on the main thread with the window's new position (physical pixels) after the
  // user moved it with a drag the page started. Only the event-notice window asks for it.
  virtual void on_window_moved(const std::string& label, std::function<void(int x, int y)> handler) {
    (void)label;
    (void)handler;
  }

  // Tray: the close behaviour needs to know whether an icon exists.
  virtual bool tray_set_visible(bool visible) = 0;  // false when there is no tray
  virtual void tray_set_labels(const std::string& show, const std::string& compose, const std::string& quit) = 0;
  virtual void tray_set_status(const std::string& tooltip, const std::string& status) = 0;
  // The page's interface language (a checked language tag): native date and time fields
  // made after this follow it instead of the process's locale.
  virtual void set_page_language(const std::string& language) { (void)language; }
  virtual void exit(int code) = 0;
  // Exits after `delay` unless something exits sooner; a shell without a clock exits now.
  virtual void exit_after(int code, std::chrono::milliseconds delay) {
    (void)delay;
    exit(code);
  }
  // The program a later relaunch starts instead of this one (an installed update).
  virtual void set_relaunch_program(const std::filesystem::path& program) { (void)program; }
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// Native dialogs. They block until the user closes them.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::vector<std::filesystem::path> pick_files(const std::string& title,
                                                        const std::vector<FileFilter>& filters, bool multiple) = 0;
  virtual std::optional<std::filesystem::path> pick_save(const std::string& title, const std::string& suggested_name,
                                                         const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<std::filesystem::path> pick_folder(const std::string& title) = 0;
};

class Opener {
 public:
  virtual ~Opener() = default;
  // Throws Failure with the system's text when it cannot open.
  virtual void open_path(const std::filesystem::path& path) = 0;
  virtual void open_url(const std::string& url) = 0;
};

}  // namespace pelmora
