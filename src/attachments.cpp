/*
 * Every attachment command here goes straight to not_available() and ignores its arguments: this
 * code itself touches no cache, opens no file and builds no Json answer.
 */
#include "attachments.h"

#include "command_error.h"

namespace pelmora {

Json attachment_cache_write(App&, const std::string&, const std::string&, const std::string&) { not_available(); }
Json attachment_cache_read(App&, const std::string&, const std::string&) { not_available(); }
Json attachment_cache_clear(App&) { not_available(); }
Json attachment_open(App&, const std::string&, const std::string&) { not_available(); }
Json attachment_save_as(App&, const std::string&, const std::string&, const std::string&) { not_available(); }
Json attachment_cache_dir(App&) { not_available(); }
Json attachment_cache_stats(App&) { not_available(); }

}  // namespace pelmora
