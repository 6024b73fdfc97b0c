#include "shell/accessibility_bus.h"

#include <gio/gio.h>

namespace pelmora::shell {

void wake_accessibility_bus() {
  const char* address = g_getenv("AT_SPI_BUS_ADDRESS");
  if (address && *address) return;
  // The session's shared connection: the application's instance check uses it next.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  // The answer is WebKit's to read later; this call only starts the bus. The connection is
  // held until the answer is in.
  g_dbus_connection_call(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        if (GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))
          g_variant_unref(answer);
        g_object_unref(source);
      },
      nullptr);
}

}  // namespace pelmora::shell
