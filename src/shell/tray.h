#pragma once
// The tray icon over Ayatana AppIndicator (StatusNotifierItem).
#include <functional>
#include <optional>
#include <string>

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace pelmora::shell {

// True when a StatusNotifier host is registered on the session bus: without
// one an indicator would exist but nobody could see or click it.
bool status_notifier_host_present(std::string& why_not);

class Tray {
 public:
  // Builds the icon and its menu; `on_item` gets the item id.
  explicit Tray(std::function<void(const std::string&)> on_item);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  void set_visible(bool visible);
  void set_labels(const std::string& show, const std::string& compose, const std::string& quit);
  void set_status(const std::string& tooltip, const std::string& status);

 private:
  std::function<void(const std::string&)> on_item_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* status_ = nullptr;
  GtkWidget* show_ = nullptr;
  GtkWidget* compose_ = nullptr;
  GtkWidget* quit_ = nullptr;
};

}  // namespace pelmora::shell
