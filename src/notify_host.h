/*
 * Declares the notification commands, which all take the App first and answer with Json, next to a
 * state class that has no fields. Callers depend on these signatures, whatever the implementation
 * does.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace pelmora {

// Managed state kept between calls.
class NotifyState {
 public:
};

Json notify_show(App& app, const Json& payload);
Json notify_fit(App& app, double height);
Json notify_pending(App& app);
Json notify_hide(App& app);
Json notify_click(App& app, const std::string& id);
Json notify_action(App& app, const std::string& id, const std::string& action);
Json notify_system(App& app, const std::string& title, const std::string& body);

}  // namespace pelmora
