/*
 * Both lock commands ignore their arguments and only call not_available().
 */
#include "lock.h"

#include "command_error.h"

namespace pelmora {

Json lock_read(App&) { not_available(); }
Json lock_write(App&, const std::optional<std::string>&) { not_available(); }

}  // namespace pelmora
