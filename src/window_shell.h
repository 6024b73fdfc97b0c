/*
 * Declares the window shell's commands for close behavior, tray labels and tray status, each
 * answering Json, beside a state class that holds no members yet.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace pelmora {

// Managed state kept between calls.
class ShellState {
 public:
};

Json app_close_behavior_set(App& app, const std::string& behavior);
Json app_tray_labels_set(App& app, const std::string& show, const std::string& compose, const std::string& quit);
Json app_tray_status_set(App& app, uint32_t unread, const std::string& tooltip, const std::string& status);

}  // namespace pelmora
