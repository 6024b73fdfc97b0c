/*
 * Declares the forecast command, which takes two coordinates and answers Json.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace pelmora {

Json weather_forecast(App& app, double lat, double lon);

}  // namespace pelmora
