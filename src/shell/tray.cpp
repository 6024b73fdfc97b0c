/*
 * Puts the program in the desktop's notification area as a StatusNotifierItem with a D-Bus menu.
 * The constructor prepares the icon, exports the object, builds the menu, takes a bus name and
 * last watches for the panel's watcher, which needs all of these in place. Panels then read
 * properties and send clicks through plain functions that get the Tray as user data. A change of
 * state is stored before its signal goes out, because panels answer the signal by reading the
 * property again. The free functions find the icon and tell whether a panel is there to show it.
 */
#include "shell/tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace pelmora::shell {

namespace {

// Hosts look for an item at this path when it registers with a bus name alone, as
// register_with_watcher does.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// What hosts read of an item (the KDE/freedesktop StatusNotifierItem interface).
constexpr const char* kItemXml =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                        gpointer data) {
  return static_cast<Tray*>(data)->property(name);
}

void item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
               GDBusMethodInvocation* invocation, gpointer data) {
  static_cast<Tray*>(data)->call(method, invocation);
}

void menu_activated(DbusmenuMenuitem* item, guint, gpointer data) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "pelmora-id"));
  if (id) static_cast<Tray*>(data)->on_item(id);
}

// Returns a borrowed pointer, valid while the root holds the item. The id is stored without a
// copy, so it must outlive the item; the callers pass string literals.
DbusmenuMenuitem* add_item(DbusmenuMenuitem* root, const char* text, bool enabled, const char* id, Tray* tray) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, text);
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
  g_object_set_data(G_OBJECT(item), "pelmora-id", const_cast<char*>(id));
  // A disabled row only shows text: with no handler, its id never reaches on_item.
  if (enabled) g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(menu_activated), tray);
  dbusmenu_menuitem_child_append(root, item);
  g_object_unref(item);  // the root holds it
  return item;
}

// The icon as ARGB32 pixmaps in network byte order, at the sizes panels draw.
GVariant* icon_pixmaps(const std::optional<std::filesystem::path>& file) {
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a(iiay)"));
  if (file) {
    for (int size : {16, 22, 32, 48}) {
      // The drawn copy when installed: reading the SVG loads its renderer, megabytes of a process's memory.
      const auto drawn = program_icon_drawn(*file, size);
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size((drawn ? *drawn : *file).c_str(), size, size, nullptr);
      // A picture that cannot be loaded costs this size only; the others are still tried.
      if (!pixbuf) continue;
      // The loop below steps four bytes a pixel, so a picture without alpha must gain it first.
      if (!gdk_pixbuf_get_has_alpha(pixbuf)) {
        GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
        g_object_unref(pixbuf);
        pixbuf = with_alpha;
      }
      // The loader keeps the proportions, so a picture that is not square comes out smaller than
      // `size` on one side; the real measures are sent.
      const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
      const int stride = gdk_pixbuf_get_rowstride(pixbuf);
      const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
      GVariantBuilder bytes;
      g_variant_builder_init(&bytes, G_VARIANT_TYPE("ay"));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Rows may be padded, so a row is found by the stride and not by the width. With a
          // stride of 64, pixel x = 3, y = 2 starts at byte 128 + 12 = 140.
          const guchar* p = pixels + y * stride + x * 4;  // R G B A
          // Alpha goes first: the bytes 10 20 30 255 are sent as 255 10 20 30.
          for (guchar b : {p[3], p[0], p[1], p[2]}) g_variant_builder_add(&bytes, "y", b);
        }
      }
      // The format takes the inner builder itself and ends it, so it needs no clearing.
      g_variant_builder_add(&all, "(iiay)", width, height, &bytes);
      g_object_unref(pixbuf);
    }
  }
  // Sinking the floating reference lets the Tray keep the array and put it in many replies.
  // Without a file it is an empty array, still a valid value for the property.
  return g_variant_ref_sink(g_variant_builder_end(&all));
}

std::filesystem::path program_folder() {
  std::error_code error;
  // The link names the running binary itself, however it was started. A failure gives an empty
  // path, which the icon search tests for.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

// The reason is filled in on each path that returns false and left untouched on true.
bool status_notifier_host_present(std::string& why_not) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    why_not = std::string("no hay bus de sesión (") + (error ? error->message : "?") + ")";
    g_clear_error(&error);
    return false;
  }
  // A watcher alone is not enough: the property asks whether a panel has registered to show items.
  // The call waits at most 2000 ms, so a watcher that hangs counts as none.
  GVariant* answer =
      g_dbus_connection_call_sync(bus, kWatcher, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"),
                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_object_unref(bus);
  if (!answer) {
    why_not = std::string("no hay un área de notificación en el escritorio (") + (error ? error->message : "?") + ")";
    g_clear_error(&error);
    return false;
  }
  GVariant* boxed = nullptr;
  g_variant_get(answer, "(v)", &boxed);
  // The type is checked first because reading a boolean out of another type is an error in GLib.
  bool present = g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(boxed);
  g_variant_unref(boxed);
  g_variant_unref(answer);
  if (!present) why_not = "no hay un área de notificación en el escritorio";
  return present;
}

std::optional<std::filesystem::path> program_icon_file() {
  const auto in_data = std::filesystem::path("icons/hicolor/scalable/apps") / (std::string(kProgramIconName) + ".svg");
  // Beside the program first (a build, an installation), then the data folders: a copy the
  // updater put in the user's data folder has no icon beside it.
  std::vector<std::filesystem::path> candidates;
  if (const auto folder = program_folder(); !folder.empty()) {
    // For a program in /usr/bin these two are /usr/bin/share and /usr/share.
    candidates.push_back(folder / "share" / in_data);
    candidates.push_back(folder.parent_path() / "share" / in_data);
  }
  candidates.push_back(std::filesystem::path(g_get_user_data_dir()) / in_data);
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir)
    candidates.push_back(std::filesystem::path(*dir) / in_data);
  for (const auto& file : candidates) {
    std::error_code error;
    // With an error code, a folder that cannot be read counts as having no icon and the search
    // goes on.
    if (std::filesystem::is_regular_file(file, error)) return file;
  }
  return std::nullopt;
}

// The four steps up drop the file name, apps, scalable and hicolor: a file in
// /usr/share/icons/hicolor/scalable/apps gives /usr/share/icons. Hosts need this folder above the
// theme as IconThemePath.
std::filesystem::path icon_theme_folder(const std::filesystem::path& icon_file) {
  // …/icons/hicolor/scalable/apps/pelmora.svg
  return icon_file.parent_path().parent_path().parent_path().parent_path();
}

// Size 22 looks in hicolor/22x22/apps under the same icons folder. No value means the caller has
// to draw from the icon file itself.
std::optional<std::filesystem::path> program_icon_drawn(const std::filesystem::path& icon_file, int size) {
  const std::string folder = std::to_string(size) + "x" + std::to_string(size);
  auto drawn = icon_theme_folder(icon_file) / "hicolor" / folder / "apps" / (std::string(kProgramIconName) + ".png");
  std::error_code error;
  if (std::filesystem::is_regular_file(drawn, error)) return drawn;
  return std::nullopt;
}

Tray::Tray(std::function<void(const std::string&)> on_item, std::function<void()> on_activate,
           std::optional<std::filesystem::path> icon_file)
    : on_item_(std::move(on_item)), on_activate_(std::move(on_activate)) {
  // Without our own icon the panel still gets a mail icon from its theme.
  icon_name_ = icon_file ? kProgramIconName : "mail-unread";
  if (icon_file) icon_theme_path_ = icon_theme_folder(*icon_file).string();
  pixmaps_ = icon_pixmaps(icon_file);

  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) {
    // Copied before the error that owns the message is freed.
    std::string why = error ? error->message : "sin bus de sesión";
    g_clear_error(&error);
    // A constructor that throws gets no destructor call, so this path and the next release by hand
    // what they already hold.
    g_variant_unref(pixmaps_);
    throw std::runtime_error(why);
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  static const GDBusInterfaceVTable vtable = {item_call, item_property, nullptr, {}};
  registration_ =
      g_dbus_connection_register_object(bus_, kItemPath, node->interfaces[0], &vtable, this, nullptr, &error);
  // The registration keeps its own reference to the interface description.
  g_dbus_node_info_unref(node);
  if (!registration_) {
    std::string why = error ? error->message : "?";
    g_clear_error(&error);
    g_object_unref(bus_);
    g_variant_unref(pixmaps_);
    throw std::runtime_error(why);
  }

  root_ = dbusmenu_menuitem_new();
  // The texts given here stand until set_status and set_labels replace them; the ids are what a
  // click passes to on_item.
  status_item_ = add_item(root_, "Pelmora", false, "tray-status", this);
  DbusmenuMenuitem* separator = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(separator, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
  dbusmenu_menuitem_child_append(root_, separator);
  g_object_unref(separator);
  show_ = add_item(root_, "Pelmora", true, "tray-show", this);
  compose_ = add_item(root_, "Escribir un correo", true, "tray-compose", this);
  quit_ = add_item(root_, "Salir", true, "tray-quit", this);
  menu_server_ = dbusmenu_server_new(kMenuPath);
  dbusmenu_server_set_root(menu_server_, root_);

  // Process 4321 gets org.kde.StatusNotifierItem-4321-1. The process id keeps two running copies
  // from asking for the same name.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
  owner_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                        nullptr);
  // The watcher may restart (a panel restarting): each time it appears we register again.
  watch_ = g_bus_watch_name_on_connection(
      bus_, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        // This is also called when the watcher is already there at the start, so the first
        // registration comes through here too.
        static_cast<Tray*>(data)->register_with_watcher();
      },
      nullptr, this, nullptr);
}

Tray::~Tray() {
  // The watch goes first, so a watcher that appears now cannot call into a Tray being taken down.
  // The bus is released after everything that was set up on it.
  if (watch_) g_bus_unwatch_name(watch_);
  if (owner_) g_bus_unown_name(owner_);
  if (menu_server_) g_object_unref(menu_server_);
  if (root_) g_object_unref(root_);
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  if (bus_) g_object_unref(bus_);
  if (pixmaps_) g_variant_unref(pixmaps_);
}

void Tray::register_with_watcher() {
  // No callback is given, so nothing waits for the watcher's answer.
  g_dbus_connection_call(bus_, kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                         nullptr);
}

// The names and value types must stay in step with kItemXml, which is what panels are told the
// item offers.
GVariant* Tray::property(const char* name) const {
  const std::string_view n(name);
  if (n == "Category") return g_variant_new_string("Communications");
  if (n == "Id") return g_variant_new_string("pelmora-tray");
  if (n == "Title") return g_variant_new_string(tooltip_.c_str());
  if (n == "Status") return g_variant_new_string(status_.c_str());
  if (n == "IconName" || n == "AttentionIconName") return g_variant_new_string(icon_name_.c_str());
  if (n == "IconThemePath") return g_variant_new_string(icon_theme_path_.c_str());
  // GDBus releases the value it gets, so it needs a reference of its own; otherwise reads would
  // use up the Tray's.
  if (n == "IconPixmap") return g_variant_ref(pixmaps_);
  // The @ puts the finished array in as it is, and the tuple takes its own reference to it.
  if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", icon_name_.c_str(), pixmaps_, tooltip_.c_str(), "");
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // a left click activates, the right one opens the menu
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

void Tray::call(const char* method, GDBusMethodInvocation* invocation) {
  const std::string_view m(method);
  // Answered before the callback runs, so the panel does not wait for whatever a click sets off.
  // The methods declare no output, hence the null.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // ContextMenu and Scroll get their answer and nothing more.
  if (m == "Activate" || m == "SecondaryActivate") on_activate_();
}

void Tray::emit(const char* signal, GVariant* args) {
  // A null destination sends the signal to every listener on the bus.
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, args, nullptr);
}

void Tray::set_visible(bool visible) {
  std::string status = visible ? "Active" : "Passive";
  // Asking for the state already shown sends no signal.
  if (status == status_) return;
  status_ = std::move(status);
  emit("NewStatus", g_variant_new("(s)", status_.c_str()));
}

void Tray::set_labels(const std::string& show, const std::string& compose, const std::string& quit) {
  // The menu server follows its items' properties and tells the panels itself, so no signal is
  // emitted here.
  dbusmenu_menuitem_property_set(show_, DBUSMENU_MENUITEM_PROP_LABEL, show.c_str());
  dbusmenu_menuitem_property_set(compose_, DBUSMENU_MENUITEM_PROP_LABEL, compose.c_str());
  dbusmenu_menuitem_property_set(quit_, DBUSMENU_MENUITEM_PROP_LABEL, quit.c_str());
}

void Tray::set_status(const std::string& tooltip, const std::string& status) {
  tooltip_ = tooltip;
  // Title and ToolTip are both read from the same text, so one change needs both signals. Neither
  // carries the new text.
  emit("NewTitle", nullptr);
  emit("NewToolTip", nullptr);
  // This text is the menu's first row, not the Status property, which set_visible governs.
  dbusmenu_menuitem_property_set(status_item_, DBUSMENU_MENUITEM_PROP_LABEL, status.c_str());
}

}  // namespace pelmora::shell
