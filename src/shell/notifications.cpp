#include "shell/notifications.h"

#include <libnotify/notify.h>

#include "app/command_error.h"

namespace pelmora::shell {

namespace {

struct TapTarget {
  Notifications* owner;
  int64_t id;
};

void on_default_action(NotifyNotification* notification, char*, gpointer data) {
  auto* target = static_cast<TapTarget*>(data);
  target->owner->tapped(notification, target->id);
}

void on_closed(NotifyNotification* notification, gpointer data) {
  static_cast<Notifications*>(data)->closed(notification);
}

}  // namespace

Notifications::Notifications(const std::string& app_name, std::function<void(int64_t)> on_tap)
    : on_tap_(std::move(on_tap)) {
  ready_ = notify_init(app_name.c_str());
}

Notifications::~Notifications() {
  for (auto& [notification, id] : shown_) g_object_unref(notification);
  shown_.clear();
  if (ready_) notify_uninit();
}

bool Notifications::permission_granted() {
  if (!ready_) return false;
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *spec = nullptr;
  bool present = notify_get_server_info(&name, &vendor, &version, &spec);
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(spec);
  return present;
}

void Notifications::notify(int64_t id, const std::string& title, const std::string& body) {
  if (!ready_) throw CommandError("No hay servicio de avisos del sistema.");
  NotifyNotification* notification = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  notify_notification_add_action(notification, "default", "Abrir", on_default_action, new TapTarget{this, id},
                                 [](gpointer data) { delete static_cast<TapTarget*>(data); });
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), this);
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string text = error ? error->message : "sin detalle";
    g_clear_error(&error);
    g_object_unref(notification);
    throw CommandError("El sistema no aceptó el aviso: " + text);
  }
  shown_[notification] = id;
}

void Notifications::tapped(NotifyNotification*, int64_t id) { on_tap_(id); }

void Notifications::closed(NotifyNotification* notification) {
  auto it = shown_.find(notification);
  if (it == shown_.end()) return;
  shown_.erase(it);
  g_object_unref(notification);  // the closure's own data goes with it
}

}  // namespace pelmora::shell
