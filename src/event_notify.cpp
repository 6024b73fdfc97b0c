/*
 * Each event-notice command here leaves its arguments unread and only calls not_available(); none
 * builds a Json value of its own.
 */
#include "event_notify.h"

#include "command_error.h"

namespace pelmora {

Json event_notify_show(App&, const Json&) { not_available(); }
Json event_notify_fit(App&, double) { not_available(); }
Json event_notify_pending(App&) { not_available(); }
Json event_notify_hide(App&) { not_available(); }
Json event_notify_action(App&, const std::string&, const std::string&) { not_available(); }

}  // namespace pelmora
