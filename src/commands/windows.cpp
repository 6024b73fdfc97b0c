/*
 * Decides what closing the main window does, and keeps that choice, the tray texts and whether a
 * tray exists in ShellState. build_tray loads the saved choice from disk and then tries the tray.
 * Until it has run, and whenever there is no tray, a close request leads to quitting instead of
 * hiding, because a hidden window would have no icon to bring it back. Later commands change the
 * choice in memory, on disk and in the tray's visibility. Quitting goes through one path that
 * first asks the page to save.
 */
#include "commands/windows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/command_error.h"
#include "app/managed_states.h"
#include "commands/notices.h"
#include "support/atomic_file.h"
#include "support/paths.h"

namespace pelmora {

namespace {

constexpr std::string_view kTrayFailure = "Pelmora: no se pudo poner el icono en la barra del sistema: ";

// Decodes one UTF-8 code point at `i`; -1 on a malformed sequence.
long decode_at(std::string_view s, size_t i, size_t& length) {
  auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xC3 starts with 110, so n is 2. A stray
  // continuation byte such as 0xA9 fits no pattern and gives 0.
  int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return -1;
  long cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return -1;
    // Each further byte adds six bits: C3 A9 starts as 3, then becomes 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (c & 0x3F);
  }
  // The smallest value allowed for each length, indexed by n. It refuses overlong forms such as C0
  // 80, which decodes to 0 where two bytes need at least 0x80.
  static constexpr long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  length = static_cast<size_t>(n);
  return cp;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0, n = 0; i < s.size(); i += n) {
    if (decode_at(s, i, n) < 0) return false;
  }
  return true;
}

// The Unicode White_Space property.
bool is_white_space(long cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  size_t start = 0, n = 0;
  while (start < s.size()) {
    long cp = decode_at(s, start, n);
    if (cp < 0 || !is_white_space(cp)) break;
    start += n;
  }
  size_t end = s.size();
  while (end > start) {
    size_t begin = end - 1;  // step back to the first byte of the last code point
    while (begin > start && (static_cast<unsigned char>(s[begin]) >> 6) == 0x2) --begin;
    long cp = decode_at(s, begin, n);
    // The code point must end exactly at `end`; otherwise the tail is malformed and stays in the
    // result.
    if (cp < 0 || begin + n != end || !is_white_space(cp)) break;
    end = begin;
  }
  return s.substr(start, end - start);
}

ShellState& shell_state(App& app) { return app.states.shell; }

// "es", "en-GB", "es-419": letters first, then short letter-or-digit parts; nothing else
// reaches the engine's language list.
bool is_language_tag(std::string_view tag) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto letter_or_digit = [&](char c) { return letter(c) || (c >= '0' && c <= '9'); };
  if (tag.empty() || tag.size() > 35) return false;
  bool first = true;
  // The `<=` lets a trailing hyphen be seen: for "es-" the second round starts at 3, finds an
  // empty part and refuses the tag. After the last part, start is size + 1, which ends the loop.
  for (std::size_t start = 0; start <= tag.size(); first = false) {
    std::size_t end = std::min(tag.find('-', start), tag.size());
    std::string_view part = tag.substr(start, end - start);
    bool sized = first ? part.size() >= 2 && part.size() <= 3 : part.size() >= 2 && part.size() <= 8;
    auto allowed = [&](char c) { return first ? letter(c) : letter_or_digit(c); };
    if (!sized || !std::all_of(part.begin(), part.end(), allowed)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string ShellState::behavior() const {
  std::lock_guard lock(behavior_mutex_);
  return behavior_;
}

void ShellState::set_behavior(std::string behavior) {
  std::lock_guard lock(behavior_mutex_);
  behavior_ = std::move(behavior);
}

std::optional<TrayItems> ShellState::tray_items() const {
  std::lock_guard lock(items_mutex_);
  return items_;
}

void ShellState::mark_tray_built(TrayItems items) {
  {
    std::lock_guard lock(items_mutex_);
    items_ = std::move(items);
  }
  // Set after the items are stored, so a thread that sees true finds the items in place.
  tray_ready_.store(true);
}

bool ShellState::with_tray_items(const std::function<void(TrayItems&)>& change) {
  std::lock_guard lock(items_mutex_);
  if (!items_) return false;
  // Runs with the items lock held, so `change` must not call tray_items, mark_tray_built or this
  // method: the mutex is not recursive.
  change(*items_);
  return true;
}

std::string parse_close_behavior(std::string_view text) { return trim_white_space(text) == "quit" ? "quit" : "tray"; }

std::filesystem::path window_behavior_path(App& app) { return app.shell.app_config_dir() / "window-behavior.txt"; }

std::string read_close_behavior(const std::filesystem::path& file) {
  std::string text;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "tray";
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return "tray";
  } catch (const std::exception&) {
    return "tray";  // unreadable (a folder, an I/O error)
  }
  if (!valid_utf8(text)) return "tray";
  return parse_close_behavior(text);
}

bool write_close_behavior(const std::filesystem::path& file, const std::string& behavior) {
  try {
    paths::create_private_dirs(file.parent_path());  // ours are 0700, even when this writes first
  } catch (const std::exception&) {
    return false;
  }
  std::string temp = atomic_temp_pattern(file);
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < behavior.size()) {
    ssize_t n = ::write(fd, behavior.data() + done, behavior.size() - done);
    // A signal that came before any byte was written is no failure, and the same piece is tried
    // again. A short write only moves done forward.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

MainCloseAction decide_main_close(std::string_view behavior, bool tray_ready) {
  // Both stored values, "tray" and "quit", have four letters, so the empty starting value is told
  // apart by its length.
  if (behavior.size() != 4) return MainCloseAction::Exit;  // the setup hook has not run yet
  if (behavior == "tray" && tray_ready) return MainCloseAction::Hide;
  return MainCloseAction::Exit;
}

// "letter-42" gives "42"; "letter-" alone gives an empty id, not none.
std::optional<std::string> letter_closed_id(std::string_view label) {
  constexpr std::string_view prefix = "letter-";
  if (label.size() < prefix.size() || label.substr(0, prefix.size()) != prefix) return std::nullopt;
  return std::string(label.substr(prefix.size()));
}

void build_tray(App& app, const std::function<std::optional<std::string>()>& create_tray, std::ostream& err) {
  std::string behavior = read_close_behavior(window_behavior_path(app));
  // Stored before the tray is tried, so a failed tray still leaves a known behaviour; with
  // tray_ready false, closing then exits.
  shell_state(app).set_behavior(behavior);
  if (auto failure = create_tray()) {
    err << kTrayFailure << *failure << '\n';
    err.flush();
    return;
  }
  shell_state(app).mark_tray_built(TrayItems{});
  app.shell.tray_set_visible(behavior == "tray");
}

void quit_after_main_saves(App& app) {
  app.shell.emit_to("main", kQuitRequested, nullptr);
  // The fallback for a page that does not quit by itself: exit code 0 after three seconds, counted
  // from after the event was sent.
  app.shell.exit_after(0, kQuitSaveLimit);
}

void handle_main_close_request(App& app) {
  auto& state = shell_state(app);
  if (decide_main_close(state.behavior(), state.tray_ready()) == MainCloseAction::Hide) {
    app.shell.hide_window("main");
  } else {
    quit_after_main_saves(app);
  }
}

void handle_window_destroyed(App& app, std::string_view label) {
  if (auto id = letter_closed_id(label)) emit_to_main(app, "letter-closed", *id);
}

void on_tray_menu(App& app, std::string_view item_id) {
  if (item_id == "tray-quit") {
    quit_after_main_saves(app);
  } else if (item_id == "tray-show") {
    show_main_window(app);
  } else if (item_id == "tray-compose") {
    show_main_window(app);
    app.shell.emit_to("main", "tray-compose", nullptr);
  }
}

void on_second_instance(App& app) { show_main_window(app); }

void show_main_window(App& app) { app.shell.show_main_window(); }

Json app_close_behavior_set(App& app, const std::string& behavior) {
  // Normalised once, so memory, file and tray agree: "quit" with a line break after it becomes
  // "quit", while "Quit" becomes "tray".
  std::string normal = parse_close_behavior(behavior);
  shell_state(app).set_behavior(normal);
  write_close_behavior(window_behavior_path(app), normal);  // the running program keeps the new one anyway
  app.shell.tray_set_visible(normal == "tray");
  return nullptr;
}

Json app_tray_labels_set(App& app, const std::string& show, const std::string& compose, const std::string& quit) {
  // Without a tray the lambda does not run and the labels are dropped. With one, the shell and the
  // stored copy change under the same lock, so two calls at once cannot leave them different.
  shell_state(app).with_tray_items([&](TrayItems& items) {
    app.shell.tray_set_labels(show, compose, quit);
    items.show = show;
    items.compose = compose;
    items.quit = quit;
  });
  return nullptr;
}

Json app_page_language_set(App& app, const std::string& language) {
  if (!is_language_tag(language)) throw CommandError("language: etiqueta de idioma no válida");
  app.shell.set_page_language(language);
  return nullptr;
}

Json app_tray_status_set(App& app, uint32_t, const std::string& tooltip, const std::string& status) {
  auto& state = shell_state(app);
  if (!state.tray_ready()) return nullptr;  // no icon: the tooltip and status are dropped
  state.with_tray_items([&](TrayItems& items) {
    app.shell.tray_set_status(tooltip, status);
    items.status = status;
  });
  return nullptr;
}

}  // namespace pelmora
