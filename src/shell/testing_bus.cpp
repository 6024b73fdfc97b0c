#ifdef PELMORA_TESTING
#include "shell/testing_bus.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk_shell.h"
#include "shell/web_window.h"

namespace pelmora::shell {

namespace {

constexpr const char* kPath = "/app/pelmora/desktop/Testing";
constexpr const char* kXml =
    "<node><interface name='app.pelmora.desktop.Testing'>"
    "<method name='Eval'><arg type='s' name='label' direction='in'/><arg type='s' name='body' direction='in'/>"
    "<arg type='s' name='json' direction='out'/></method>"
    "<method name='Windows'><arg type='s' name='json' direction='out'/></method>"
    "</interface></node>";

void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* invocation = static_cast<GDBusMethodInvocation*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    g_dbus_method_invocation_return_dbus_error(invocation, "app.pelmora.desktop.Testing.ScriptError",
                                               error ? error->message : "script failed");
    g_clear_error(&error);
    return;
  }
  char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (std::string(method) == "Eval") {
    const char *label = nullptr, *body = nullptr;
    g_variant_get(parameters, "(&s&s)", &label, &body);
    WebKitWebView* view = shell->testing_view(label);
    if (!view) {
      g_dbus_method_invocation_return_dbus_error(invocation, "app.pelmora.desktop.Testing.NoWindow", label);
      return;
    }
    webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr, on_eval_done,
                                                   invocation);
    return;
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", shell->testing_windows().c_str()));
}

}  // namespace

void export_testing_bus(GtkShell& shell, GApplication* app) {
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus) return;
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, kPath, info->interfaces[0], &vtable, &shell, nullptr, nullptr);
}

}  // namespace pelmora::shell
#endif
