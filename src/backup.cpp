/*
 * Answers the backup commands with not_available() alone: each body calls it and leaves its
 * arguments unused.
 */
#include "backup.h"

#include "command_error.h"

namespace pelmora {

Json backup_write_to(App&, const std::string&, const std::string&, const std::string&) { not_available(); }
Json backup_dir_path(App&) { not_available(); }
Json backup_write(App&, const std::string&, const std::string&) { not_available(); }
Json backup_read_picked(App&, const std::string&) { not_available(); }

}  // namespace pelmora
