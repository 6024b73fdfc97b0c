#include "shell/tray.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace pelmora::shell {

namespace {

struct ItemTarget {
  std::function<void(const std::string&)>* handler;
  const char* id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* target = static_cast<ItemTarget*>(data);
  (*target->handler)(target->id);
}

void free_target(gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }

GtkWidget* add_item(GtkWidget* menu, const char* text, bool enabled, const char* id,
                    std::function<void(const std::string&)>* handler) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  gtk_widget_set_sensitive(item, enabled);
  gtk_widget_set_name(item, id);
  if (handler) {
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new ItemTarget{handler, id}, free_target,
                          GConnectFlags{});
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

}  // namespace

bool status_notifier_host_present(std::string& why_not) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    why_not = std::string("no hay bus de sesión (") + (error ? error->message : "?") + ")";
    g_clear_error(&error);
    return false;
  }
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_object_unref(bus);
  if (!answer) {
    why_not = std::string("no hay un área de notificación en el escritorio (") + (error ? error->message : "?") + ")";
    g_clear_error(&error);
    return false;
  }
  GVariant* boxed = nullptr;
  g_variant_get(answer, "(v)", &boxed);
  bool present = g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(boxed);
  g_variant_unref(boxed);
  g_variant_unref(answer);
  if (!present) why_not = "no hay un área de notificación en el escritorio";
  return present;
}

Tray::Tray(std::function<void(const std::string&)> on_item) : on_item_(std::move(on_item)) {
  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  status_ = add_item(menu_, "Pelmora", false, "tray-status", nullptr);
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), separator);
  gtk_widget_show(separator);
  show_ = add_item(menu_, "Pelmora", true, "tray-show", &on_item_);
  compose_ = add_item(menu_, "Escribir un correo", true, "tray-compose", &on_item_);
  quit_ = add_item(menu_, "Salir", true, "tray-quit", &on_item_);

  indicator_ = app_indicator_new("pelmora-tray", "mail-unread", APP_INDICATOR_CATEGORY_COMMUNICATIONS);
  app_indicator_set_title(indicator_, "Pelmora");
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  // The indicator has no left click of its own: its secondary activation brings the window.
  app_indicator_set_secondary_activate_target(indicator_, show_);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
}

Tray::~Tray() {
  if (indicator_) g_object_unref(indicator_);
  if (menu_) g_object_unref(menu_);
}

void Tray::set_visible(bool visible) {
  app_indicator_set_status(indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

void Tray::set_labels(const std::string& show, const std::string& compose, const std::string& quit) {
  gtk_menu_item_set_label(GTK_MENU_ITEM(show_), show.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(compose_), compose.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(quit_), quit.c_str());
}

void Tray::set_status(const std::string& tooltip, const std::string& status) {
  app_indicator_set_title(indicator_, tooltip.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(status_), status.c_str());
}

}  // namespace pelmora::shell
