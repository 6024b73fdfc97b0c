/*
 * Serves four methods on the application's D-Bus connection: running a script in a labelled
 * window, listing the windows, and listing or cancelling the open GTK dialogs. One handler
 * receives the calls and picks the branch by method name. It answers at once, except for a script
 * it has started: that invocation travels with the asynchronous call and is answered when the
 * script ends.
 */
#ifdef PELMORA_TESTING
#include "shell/testing_bus.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "support/json.h"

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
    "<method name='Dialogs'><arg type='s' name='json' direction='out'/></method>"
    "<method name='CancelDialogs'/>"
    "</interface></node>";

// `data` is the invocation on_method passed along. Each path answers it exactly once, which also
// releases it.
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
  // undefined has no JSON form, so it goes out as null.
  char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

void collect_buttons(GtkWidget* widget, gpointer data) {
  auto* labels = static_cast<std::vector<std::string>*>(data);
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
    labels->push_back(gtk_button_get_label(GTK_BUTTON(widget)));
  // forall also visits a container's internal children, which foreach would pass over.
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), collect_buttons, data);
}

// The GTK dialogs open now (the file chooser among them): their titles and button texts,
// so a scenario can read which language GTK speaks.
std::string open_dialogs(bool cancel) {
  Json all = Json::array();
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    // A hidden dialog stays among the toplevels until it is destroyed, so visibility is what marks
    // one as open.
    if (!GTK_IS_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    std::vector<std::string> labels;
    collect_buttons(GTK_WIDGET(w->data), &labels);
    const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
    all.push_back({{"title", title ? title : ""}, {"buttons", labels}});
    // Comes after the title and labels are copied, since a response handler may destroy the
    // dialog.
    if (cancel) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
  return all.dump();
}

void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (std::string(method) == "Eval") {
    const char *label = nullptr, *body = nullptr;
    // &s borrows the strings from the parameters, so they are not freed here.
    g_variant_get(parameters, "(&s&s)", &label, &body);
    WebKitWebView* view = shell->testing_view(label);
    if (!view) {
      g_dbus_method_invocation_return_dbus_error(invocation, "app.pelmora.desktop.Testing.NoWindow", label);
      return;
    }
    // The text runs as the body of an async function: a script must `return` what it wants to send
    // back, and may await.
    webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr, on_eval_done,
                                                   invocation);
    return;
  }
  if (std::string(method) == "Dialogs") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", open_dialogs(false).c_str()));
    return;
  }
  if (std::string(method) == "CancelDialogs") {
    open_dialogs(true);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  // What remains is Windows: GDBus turns away names the interface does not declare before they
  // reach this handler.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", shell->testing_windows().c_str()));
}

}  // namespace

void export_testing_bus(GtkShell& shell, GApplication* app) {
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus) return;
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
  // The shell goes in as a bare pointer and the object is not unregistered here, so the shell must
  // live as long as calls can arrive.
  g_dbus_connection_register_object(bus, kPath, info->interfaces[0], &vtable, &shell, nullptr, nullptr);
}

}  // namespace pelmora::shell
#endif
