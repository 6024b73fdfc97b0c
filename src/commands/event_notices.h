#pragma once
// The "event-notice" window: a large reminder card centred near the top, movable by the user.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/app.h"
#include "desktop/notice_geometry.h"
#include "support/guarded.h"

namespace pelmora {

// Managed state. The remembered position is where the user last dropped the window;
// it lasts until the program exits.
struct EventNotifyState {
  Guarded<std::optional<Point>> remembered;
  Guarded<std::optional<Point>> placed;  // where the program last put the window
  Guarded<std::optional<Json>> payload;
  Guarded<int32_t> width;
};

// The move handler: a move to the spot the program chose is its own; any other becomes remembered.
void on_invitation_window_moved(EventNotifyState& state, Point p);

Json event_notify_show(App& app, const Json& payload);
Json event_notify_fit(App& app, double height);
Json event_notify_pending(App& app);
Json event_notify_hide(App& app);
Json event_notify_action(App& app, const std::string& id, const std::string& action);

}  // namespace pelmora
