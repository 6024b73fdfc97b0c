#pragma once
// System notifications through libnotify (freedesktop notifications).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

typedef struct _NotifyNotification NotifyNotification;

namespace pelmora::shell {

class Notifications {
 public:
  // `on_tap` gets the page's numeric id when the user activates a notification.
  Notifications(const std::string& app_name, std::function<void(int64_t)> on_tap);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  // "Granted" means a notification server answers on the session bus.
  bool permission_granted();
  // Shows one notification; throws CommandError with the server's text.
  void notify(int64_t id, const std::string& title, const std::string& body);

  // libnotify callbacks
  void tapped(NotifyNotification* notification, int64_t id);
  void closed(NotifyNotification* notification);

 private:
  std::function<void(int64_t)> on_tap_;
  std::map<NotifyNotification*, int64_t> shown_;
  bool ready_ = false;
};

}  // namespace pelmora::shell
