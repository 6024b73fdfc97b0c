#pragma once
// The "event-notice" window: a large reminder card centred near the top, movable by the user.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app.h"
#include "notice_geometry.h"

namespace pelmora {

// Managed state. The remembered position is where the user last dropped the window;
// it lasts until the program exits.
class EventNotifyState {
 public:
  std::optional<Point> remembered() const;
  void remember(Point p);
  std::optional<Point> placed() const;
  void set_placed(Point p);
  void set_payload(Json payload);
  void clear_payload();
  std::optional<Json> payload() const;
  void set_width(int32_t width);
  int32_t width() const;

 private:
  mutable std::mutex remembered_mutex_;
  std::optional<Point> remembered_;
  mutable std::mutex placed_mutex_;
  std::optional<Point> placed_;
  mutable std::mutex payload_mutex_;
  std::optional<Json> payload_;
  mutable std::mutex width_mutex_;
  int32_t width_ = 0;
};

// The move handler: a move to the spot the program chose is its own; any other becomes remembered.
void on_invitation_window_moved(EventNotifyState& state, Point p);

Json event_notify_show(App& app, const Json& payload);
Json event_notify_fit(App& app, double height);
Json event_notify_pending(App& app);
Json event_notify_hide(App& app);
Json event_notify_action(App& app, const std::string& id, const std::string& action);

}  // namespace pelmora
