/*
 * Reduces the probe's answers to one state and the front program. The order decides: without a
 * display nothing else is asked, and quiet wins over fullscreen, so a fullscreen program on a
 * locked screen reads "quiet".
 */
#include "desktop/presence.h"

namespace pelmora {

Json presence_json(const std::string& state, const std::optional<std::string>& app) {
  Json out = Json::object();
  out["state"] = state;
  out["app"] = app ? Json(*app) : Json(nullptr);
  // The page reads this source as "the system's own reading".
  out["source"] = "windows";
  return out;
}

Json read_presence(PresenceProbe& probe) {
  if (!probe.display_available()) return presence_json("unknown", std::nullopt);
  std::optional<std::string> app = probe.active_app();
  if (probe.quiet()) return presence_json("quiet", app);
  if (probe.active_window_fullscreen()) return presence_json("fullscreen", app);
  return presence_json("accepts", app);
}

}  // namespace pelmora
