/*
 * Passes shell_presence straight to not_available() and leaves the App untouched.
 */
#include "presence.h"

#include "command_error.h"

namespace pelmora {

Json shell_presence(App&) { not_available(); }

}  // namespace pelmora
