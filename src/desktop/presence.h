#pragma once
// The user's notification state: is a notice welcome now, and which program is in front.
#include <optional>
#include <string>

#include "support/json.h"

namespace pelmora {

// What the desktop can tell; each answer may be unknown.
class PresenceProbe {
 public:
  virtual ~PresenceProbe() = default;
  virtual bool display_available() = 0;
  virtual bool quiet() = 0;  // screen locked or the desktop's do-not-disturb
  virtual bool active_window_fullscreen() = 0;
  virtual std::optional<std::string> active_app() = 0;  // file name of the front window's program
};

Json presence_json(const std::string& state, const std::optional<std::string>& app);
Json read_presence(PresenceProbe& probe);

// The desktop's probe (X11 + GSettings + the screen saver's D-Bus service), made once.
PresenceProbe& desktop_presence_probe();

}  // namespace pelmora
