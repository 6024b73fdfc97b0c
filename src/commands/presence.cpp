/*
 * Reports the desktop's presence as JSON, with "unknown" when reading it throws.
 */
#include "commands/presence.h"

#include "desktop/presence.h"

namespace pelmora {

Json shell_presence(App&) {
  try {
    return read_presence(desktop_presence_probe());
  } catch (...) {
    return presence_json("unknown", std::nullopt);
  }
}

}  // namespace pelmora
