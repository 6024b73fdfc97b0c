/*
 * Stands in for the desktop services when commands run without a window. The shell, dialogs and
 * opener hold a reference to a LinePrinter, which must outlive them, and report through it what
 * they were asked to do. Sharing one printer keeps the lines of different threads whole. Dialog
 * answers and forced opening failures are read from the environment at each call, so nothing is
 * remembered between calls.
 */
#include "testing/headless.h"

#include <chrono>
#include <cstdlib>

#include "app/command_error.h"
#include "support/paths.h"

namespace pelmora::testing {
namespace {

// Being `[[noreturn]]`, this lets the window methods that have a result consist of this call
// alone.
[[noreturn]] void no_windows() { throw CommandError(kNoWindows); }

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty variables look the same to callers.
  return value ? value : "";
}

Json filters_json(const std::vector<FileFilter>& filters) {
  // Starting from an array makes an empty filter list print as `[]` rather than `null`.
  Json out = Json::array();
  for (const auto& f : filters) out.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return out;
}

}  // namespace

// Indent -1 keeps the JSON on one line, with line breaks inside strings escaped. The `replace`
// handler turns invalid UTF-8 into U+FFFD, where the default would throw.
void LinePrinter::print(const Json& line) { print_text(line.dump(-1, ' ', false, Json::error_handler_t::replace)); }

void LinePrinter::print_text(const std::string& line) {
  // The lock covers text, line end and flush together, so lines from several threads cannot mix.
  // The flush lets a reader on a pipe see each line at once.
  std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void HeadlessShell::emit_event(const std::string& event, const Json& payload) {
  // `*` marks an event for every window, where emit_to gives a label.
  out_.print({{"event", event}, {"target", "*"}, {"payload", payload}});
}
void HeadlessShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  out_.print({{"event", event}, {"target", label}, {"payload", payload}});
}
void HeadlessShell::show_main_window() { no_windows(); }
// These are the user's real folders, as paths only; asking for them creates nothing.
std::filesystem::path HeadlessShell::app_data_dir() { return paths::data_dir(); }
std::filesystem::path HeadlessShell::app_config_dir() { return paths::config_dir(); }
bool HeadlessShell::window_exists(const std::string&) { no_windows(); }
void HeadlessShell::create_window(const WindowSpec&) { no_windows(); }
void HeadlessShell::show_window(const std::string&, bool) { no_windows(); }
void HeadlessShell::hide_window(const std::string&) { no_windows(); }
void HeadlessShell::place_window(const std::string&, const Rect&) { no_windows(); }
std::optional<Rect> HeadlessShell::window_rect(const std::string&) { no_windows(); }
std::optional<Rect> HeadlessShell::primary_work_area() { no_windows(); }
double HeadlessShell::scale_factor() { no_windows(); }
bool HeadlessShell::tray_set_visible(bool) { return false; }
void HeadlessShell::tray_set_labels(const std::string& show, const std::string& compose, const std::string& quit) {
  out_.print({{"tray", "labels"}, {"show", show}, {"compose", compose}, {"quit", quit}});
}
void HeadlessShell::tray_set_status(const std::string& tooltip, const std::string& status) {
  out_.print({{"tray", "status"}, {"tooltip", tooltip}, {"status", status}});
}
// Only reports the request: the process goes on, and the caller gets control back.
void HeadlessShell::exit(int code) { out_.print({{"exit", code}}); }

std::vector<std::filesystem::path> EnvDialogs::pick_files(const std::string& title,
                                                          const std::vector<FileFilter>& filters, bool multiple) {
  // Printed before the answer is worked out, so a cancelled dialog still leaves its line.
  out_.print({{"dialog", "files"}, {"title", title}, {"filters", filters_json(filters)}, {"multiple", multiple}});
  const std::string value = env_text("PELMORA_TEST_PICK_FILES");
  std::vector<std::filesystem::path> picked;
  if (value.empty()) return picked;
  // A leading `[` selects the JSON form, which can also carry paths containing a colon. Malformed
  // JSON throws out of this call.
  if (value.front() == '[') {
    for (const auto& p : Json::parse(value)) picked.emplace_back(p.get<std::string>());
  } else {
    std::size_t start = 0;
    for (std::size_t colon; (colon = value.find(':', start)) != std::string::npos; start = colon + 1) {
      // Empty pieces are dropped: `/a::/b` gives `/a` and `/b`. The piece after the last colon is
      // added below the loop.
      if (colon > start) picked.emplace_back(value.substr(start, colon - start));
    }
    if (start < value.size()) picked.emplace_back(value.substr(start));
  }
  // A single-choice dialog keeps just the first path, however many the variable lists.
  if (!multiple && picked.size() > 1) picked.resize(1);
  return picked;
}

std::optional<std::filesystem::path> EnvDialogs::pick_save(const std::string& title, const std::string& suggested_name,
                                                           const std::vector<FileFilter>& filters) {
  out_.print({{"dialog", "save"}, {"title", title}, {"suggested", suggested_name}, {"filters", filters_json(filters)}});
  const std::string value = env_text("PELMORA_TEST_PICK_SAVE");
  if (value.empty()) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> EnvDialogs::pick_folder(const std::string& title) {
  out_.print({{"dialog", "folder"}, {"title", title}});
  const std::string value = env_text("PELMORA_TEST_PICK_FOLDER");
  if (value.empty()) return std::nullopt;
  return std::filesystem::path(value);
}

void PrintingOpener::open_path(const std::filesystem::path& path) {
  // Tested before printing, so a forced failure leaves no `open` line.
  if (const std::string fail = env_text("PELMORA_TEST_OPEN_FAIL"); !fail.empty()) throw CommandError(fail);
  out_.print({{"open", "path"}, {"target", path.string()}});
}

void PrintingOpener::open_url(const std::string& url) {
  if (const std::string fail = env_text("PELMORA_TEST_OPEN_FAIL"); !fail.empty()) throw CommandError(fail);
  out_.print({{"open", "url"}, {"target", url}});
}

int64_t SystemClock::now_ms() {
  using namespace std::chrono;
  // Wall-clock time since the Unix epoch; it can jump when the system time is adjusted, so
  // differences are not reliable durations.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace pelmora::testing
