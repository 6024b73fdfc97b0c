/*
 * Sends each scan call straight to not_available(), ignoring its arguments; with no return
 * statements, they rely on it not returning.
 */
#include "scan.h"

#include "command_error.h"

namespace pelmora {

Json scan_engines(App&) { not_available(); }
Json scan_attachment(App&, const std::string&, const std::string&, bool, const std::optional<std::string>&) { not_available(); }
Json scan_api_key_save(App&, const std::string&) { not_available(); }
Json scan_api_key_has(App&) { not_available(); }
Json scan_api_key_delete(App&) { not_available(); }

}  // namespace pelmora
