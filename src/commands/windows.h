#pragma once
// What happens when the main window is closed, the tray and its texts, and the
// hooks that bring the main window forward or announce a closed letter window.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/app.h"

namespace pelmora {

// The texts of the four tray menu items, in menu order.
struct TrayItems {
  std::string status = "Pelmora";
  std::string show = "Pelmora";
  std::string compose = "Escribir un correo";
  std::string quit = "Salir";
};

// Managed state kept between calls: the close behaviour, the tray items and
// whether a tray exists. Two locks that are never held together.
class ShellState {
 public:
  std::string behavior() const;
  void set_behavior(std::string behavior);

  std::optional<TrayItems> tray_items() const;
  bool tray_ready() const { return tray_ready_.load(); }
  // Called once by the setup hook after the tray icon exists.
  void mark_tray_built(TrayItems items);

  // Runs `change` on the items under their lock; false when there is no tray.
  bool with_tray_items(const std::function<void(TrayItems&)>& change);

 private:
  mutable std::mutex behavior_mutex_;
  std::string behavior_;  // empty until the setup hook stored it
  mutable std::mutex items_mutex_;
  std::optional<TrayItems> items_;
  std::atomic<bool> tray_ready_{false};
};

// "quit" when the trimmed text is exactly "quit", "tray" otherwise.
std::string parse_close_behavior(std::string_view text);
std::filesystem::path window_behavior_path(App& app);
// The behaviour kept in the file: "tray" when missing, unreadable or not UTF-8.
std::string read_close_behavior(const std::filesystem::path& file);
// Replaces the file atomically (temporary file, fsync, rename); false on failure.
bool write_close_behavior(const std::filesystem::path& file, const std::string& behavior);

enum class MainCloseAction { Hide, Exit };
MainCloseAction decide_main_close(std::string_view behavior, bool tray_ready);

// The message id of a closed letter window, or none when the label is not one.
std::optional<std::string> letter_closed_id(std::string_view label);

// Setup hook: reads the behaviour, then tries `create_tray` (an error text or none).
// Without a tray it writes the one diagnostic line to `err` and goes on.
void build_tray(App& app, const std::function<std::optional<std::string>()>& create_tray, std::ostream& err);

// Quitting: the page keeps a change a moment before it saves it, so main is asked to save
// now and quit itself (process:exit); a page that does not, within the limit, is not waited for.
inline constexpr const char* kQuitRequested = "app:quit-requested";
inline constexpr std::chrono::milliseconds kQuitSaveLimit{3000};
void quit_after_main_saves(App& app);

// Window-event hook halves.
void handle_main_close_request(App& app);
void handle_window_destroyed(App& app, std::string_view label);

// Tray menu handler, by item id.
void on_tray_menu(App& app, std::string_view item_id);
void on_second_instance(App& app);

// Shows, unminimises and focuses "main". (`emit_to_main` lives beside the notices.)
void show_main_window(App& app);

Json app_close_behavior_set(App& app, const std::string& behavior);
Json app_tray_labels_set(App& app, const std::string& show, const std::string& compose, const std::string& quit);
Json app_tray_status_set(App& app, uint32_t unread, const std::string& tooltip, const std::string& status);
// The interface language for the engine's own date and time fields; only a plain language tag.
Json app_page_language_set(App& app, const std::string& language);

}  // namespace pelmora
