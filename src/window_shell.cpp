/*
 * Routes the close-behavior and tray commands straight to not_available(); none of their arguments
 * is read or stored.
 */
#include "window_shell.h"

#include "command_error.h"

namespace pelmora {

Json app_close_behavior_set(App&, const std::string&) { not_available(); }
Json app_tray_labels_set(App&, const std::string&, const std::string&, const std::string&) { not_available(); }
Json app_tray_status_set(App&, uint32_t, const std::string&, const std::string&) { not_available(); }

}  // namespace pelmora
