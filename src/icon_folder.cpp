/*
 * Both icon folder commands only call not_available(), leaving their arguments unread.
 */
#include "icon_folder.h"

#include "command_error.h"

namespace pelmora {

Json icon_folder_pick(App&) { not_available(); }
Json icon_folder_scan(App&, const std::string&) { not_available(); }

}  // namespace pelmora
