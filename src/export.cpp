/*
 * Every mail export command here, whether it takes a list, a single message or just the App, goes
 * straight to not_available() without reading its arguments, so no message is written from here.
 */
#include "export.h"

#include "command_error.h"

namespace pelmora {

Json mail_export_write(App&, const std::string&, const std::string&, const std::vector<mail::ExportMessage>&) { not_available(); }
Json mail_export_write_to(App&, const std::string&, const std::string&, const std::vector<mail::ExportMessage>&, const std::string&) { not_available(); }
Json mail_export_eml_to(App&, const std::string&, const mail::ExportMessage&, const std::string&) { not_available(); }
Json mail_export_emls_to(App&, const std::vector<mail::ExportMessage>&, const std::string&) { not_available(); }
Json mail_export_dir_path(App&) { not_available(); }

}  // namespace pelmora
