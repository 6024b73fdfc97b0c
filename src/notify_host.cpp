/*
 * Answers every notification command by calling not_available() and ignoring the arguments. No
 * function has a return statement, so that call must not return: running off the end would be
 * undefined.
 */
#include "notify_host.h"

#include "command_error.h"

namespace pelmora {

Json notify_show(App&, const Json&) { not_available(); }
Json notify_fit(App&, double) { not_available(); }
Json notify_pending(App&) { not_available(); }
Json notify_hide(App&) { not_available(); }
Json notify_click(App&, const std::string&) { not_available(); }
Json notify_action(App&, const std::string&, const std::string&) { not_available(); }
Json notify_system(App&, const std::string&, const std::string&) { not_available(); }

}  // namespace pelmora
