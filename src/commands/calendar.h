#pragma once
// The calendar's commands: the weather forecast and the folder of event pictures.
#include <string>

#include "app/app.h"

namespace pelmora {

Json weather_forecast(App& app, double lat, double lon);
Json icon_folder_pick(App& app);
Json icon_folder_scan(App& app, const std::string& folder);

}  // namespace pelmora
