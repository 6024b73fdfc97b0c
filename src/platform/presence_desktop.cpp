// Presence on an X11 desktop: EWMH for the front window, GSettings for do-not-disturb and
// the screen saver's D-Bus service for a locked screen. Nothing here blocks on D-Bus: the
// lock state is asked asynchronously and the last answer is used.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "desktop/presence.h"

namespace pelmora {

namespace {

// Each check opens its own connection and closes it on leaving scope. get() is null when DISPLAY
// is unset or empty, or when the server cannot be reached, so callers test it first. Copies are
// barred because two owners would close the same display twice.
class X11Display {
 public:
  X11Display() {
    const char* name = std::getenv("DISPLAY");
    if (name && *name) display_ = XOpenDisplay(nullptr);
  }
  ~X11Display() {
    if (display_) XCloseDisplay(display_);
  }
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_ = nullptr;
};

// Reads a window property of 32-bit items; empty when absent.
std::vector<unsigned long> property(Display* d, Window w, const char* name, Atom type) {
  // True asks only for an existing atom. None means no client has used the name yet, so no window
  // can carry the property.
  Atom atom = XInternAtom(d, name, True);
  std::vector<unsigned long> out;
  if (atom == None) return out;
  Atom actual_type;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, atom, 0, 1024, False, type, &actual_type, &format, &count, &after, &data) != Success) {
    return out;
  }
  if (data && format == 32) {
    // Xlib hands 32-bit items over as C longs, 8 bytes each on 64-bit Linux, so reading them as
    // uint32_t would split the values.
    auto* items = reinterpret_cast<unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

class DesktopProbe final : public PresenceProbe {
 public:
  // The handler applies to the whole process. Xlib's default one exits on a protocol error, and
  // the active window can close between being found and being queried, which raises BadWindow.
  DesktopProbe() { XSetErrorHandler(ignore_x_errors); }

  bool display_available() override {
    X11Display display;
    return display.get() != nullptr;
  }

  // The screen saver is asked only when do-not-disturb is off, so locked_ is not refreshed while
  // it is on.
  bool quiet() override { return do_not_disturb() || screen_locked(); }

  bool active_window_fullscreen() override {
    X11Display display;
    Display* d = display.get();
    if (!d) return false;
    Window active = active_window(d);
    if (!active) return false;
    Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
    if (fullscreen == None) return false;
    for (unsigned long a : property(d, active, "_NET_WM_STATE", XA_ATOM)) {
      if (a == fullscreen) return true;
    }
    return false;
  }

  std::optional<std::string> active_app() override {
    X11Display display;
    Display* d = display.get();
    if (!d) return std::nullopt;
    Window active = active_window(d);
    if (!active) return std::nullopt;
    auto pid = property(d, active, "_NET_WM_PID", XA_CARDINAL);
    if (pid.empty() || pid[0] == 0) return std::nullopt;
    std::error_code ec;
    // The link names the running program: a target of /usr/bin/gedit gives "gedit". If the process
    // has ended or belongs to another user, the read can fail, and ec turns that into no answer
    // instead of an exception.
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid[0]) + "/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    std::string name = exe.filename().string();
    if (name.empty()) return std::nullopt;
    return name;
  }

 private:
  static Window active_window(Display* d) {
    auto value = property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // 0 stands for no active window, whether the property is absent or itself holds 0.
    return value.empty() ? 0 : static_cast<Window>(value[0]);
  }

  static bool do_not_disturb() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    // GSettings aborts the program on an unknown schema or key, so both are looked up before
    // g_settings_new. Desktops without them count as not disturbed.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE);
    if (!schema) return false;
    bool has_key = g_settings_schema_has_key(schema, "show-banners");
    g_settings_schema_unref(schema);
    if (!has_key) return false;
    GSettings* settings = g_settings_new("org.gnome.desktop.notifications");
    bool banners = g_settings_get_boolean(settings, "show-banners");
    g_object_unref(settings);
    return !banners;
  }

  bool screen_locked() {
    // The reply usually arrives after this returns, so the value loaded is from an earlier
    // request, and false before the first reply.
    ask_screen_saver();
    return locked_.load();
  }

  // Fire-and-forget: the answer lands in locked_ for the next reading.
  void ask_screen_saver() {
    // Without a session bus GIO would try to launch one; there is nothing to ask then.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;
    // GIO delivers the callback through the main context of the calling thread, so locked_ changes
    // only while that context is being run. The request gives up after 1000 ms and does not start
    // a screen saver service.
    g_dbus_connection_call(
        bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "GetActive",
        nullptr, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer self) {
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(object), result, nullptr);
          bool active = false;
          if (reply) {
            // g_variant_get writes a gboolean, which is an int; a bool here would be overrun.
            gboolean value = FALSE;
            g_variant_get(reply, "(b)", &value);
            active = value;
            g_variant_unref(reply);
          }
          // A failed or timed-out call stores false, so an old "locked" does not linger.
          static_cast<DesktopProbe*>(self)->locked_.store(active);
        },
        this);
    g_object_unref(bus);
  }

  std::atomic<bool> locked_{false};
};

}  // namespace

// The single probe is built on the first call and lasts until exit, which the pointer given to the
// D-Bus callback relies on.
PresenceProbe& desktop_presence_probe() {
  static DesktopProbe probe;
  return probe;
}

}  // namespace pelmora
