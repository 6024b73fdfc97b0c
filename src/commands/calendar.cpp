/*
 * Adapts the calendar helpers to commands that answer Json: the forecast as one string, the picked
 * folder as text or null when the dialog is dismissed, the scan as an array of objects.
 */
#include "commands/calendar.h"

#include "calendar/icon_folder.h"
#include "calendar/weather.h"
#include "support/utf8.h"

namespace pelmora {

Json weather_forecast(App&, double lat, double lon) { return fetch_forecast(lat, lon); }

Json icon_folder_pick(App& app) {
  auto folder = app.dialogs.pick_folder("");
  if (!folder) return nullptr;
  return utf8::repair(folder->string());
}

Json icon_folder_scan(App&, const std::string& folder) {
  Json out = Json::array();
  for (auto& file : scan_icon_folder(folder)) {
    out.push_back(Json{{"relative", std::move(file.relative)}, {"dataBase64", std::move(file.data_base64)}});
  }
  return out;
}

}  // namespace pelmora
