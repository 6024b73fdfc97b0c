#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace pelmora {

// Managed state kept between calls.
class EventNotifyState {
 public:
};

Json event_notify_show(App& app, const Json& payload);
Json event_notify_fit(App& app, double height);
Json event_notify_pending(App& app);
Json event_notify_hide(App& app);
Json event_notify_action(App& app, const std::string& id, const std::string& action);

}  // namespace pelmora
