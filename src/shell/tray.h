#pragma once
// The tray icon: our own StatusNotifierItem on the session bus, its menu over dbusmenu.
// A left click on the icon reaches us as the item's Activate, which brings the main window.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;
typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace pelmora::shell {

// True when a StatusNotifier host is registered on the session bus: without
// one an indicator would exist but nobody could see or click it.
bool status_notifier_host_present(std::string& why_not);

// The program's own icon: the installed SVG beside the program ("share/icons/hicolor/…"
// under the program's folder or its parent); none when it is missing.
std::optional<std::filesystem::path> program_icon_file();
// The icon theme folder that holds it (the "icons" folder above "hicolor").
std::filesystem::path icon_theme_folder(const std::filesystem::path& icon_file);
// The drawn copy of that icon at `size` pixels installed beside it ("hicolor/<size>x<size>/apps/…png"),
// when there is one.
std::optional<std::filesystem::path> program_icon_drawn(const std::filesystem::path& icon_file, int size);
inline constexpr const char* kProgramIconName = "pelmora";

class Tray {
 public:
  // Builds the icon and its menu; `on_item` gets the item id, `on_activate` runs on a
  // left click (the host's Activate) and on the secondary activation. Throws with the
  // failure text when the item cannot be put on the bus.
  Tray(std::function<void(const std::string&)> on_item, std::function<void()> on_activate,
       std::optional<std::filesystem::path> icon_file);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  void set_visible(bool visible);
  void set_labels(const std::string& show, const std::string& compose, const std::string& quit);
  void set_status(const std::string& tooltip, const std::string& status);

  // The bus glue (plain functions hand these over).
  GVariant* property(const char* name) const;
  void call(const char* method, GDBusMethodInvocation* invocation);
  void register_with_watcher();
  void on_item(const char* id) { on_item_(id); }

 private:
  void emit(const char* signal, GVariant* args);

  std::function<void(const std::string&)> on_item_;
  std::function<void()> on_activate_;
  std::string bus_name_;
  std::string icon_name_;
  std::string icon_theme_path_;
  GVariant* pixmaps_ = nullptr;  // a(iiay), owned
  std::string status_ = "Passive";
  std::string tooltip_ = "Pelmora";
  GDBusConnection* bus_ = nullptr;
  unsigned registration_ = 0;
  unsigned owner_ = 0;
  unsigned watch_ = 0;
  DbusmenuServer* menu_server_ = nullptr;
  DbusmenuMenuitem* root_ = nullptr;
  DbusmenuMenuitem* status_item_ = nullptr;
  DbusmenuMenuitem* show_ = nullptr;
  DbusmenuMenuitem* compose_ = nullptr;
  DbusmenuMenuitem* quit_ = nullptr;
};

}  // namespace pelmora::shell
