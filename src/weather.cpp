/*
 * Answers the forecast command with not_available(), without reading its arguments.
 */
#include "weather.h"

#include "command_error.h"

namespace pelmora {

Json weather_forecast(App&, double, double) { not_available(); }

}  // namespace pelmora
