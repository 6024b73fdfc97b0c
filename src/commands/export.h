#pragma once
// The export commands: messages into mbox or EML files, in the exports folder or a picked one.
#include <string>
#include <vector>

#include "app/app.h"
#include "mime/export_message.h"

namespace pelmora {

Json mail_export_write(App& app, const std::string& name, const std::string& format,
                       const std::vector<mail::ExportMessage>& messages);
// `job` names the write for file_write_cancel; a cancelled one fails with kWriteCancelled.
Json mail_export_write_to(App& app, const std::string& name, const std::string& format,
                          const std::vector<mail::ExportMessage>& messages, const std::string& title,
                          const std::string& job = "");
Json mail_export_eml_to(App& app, const std::string& name, const mail::ExportMessage& message,
                        const std::string& title);
Json mail_export_emls_to(App& app, const std::vector<mail::ExportMessage>& messages, const std::string& title,
                         const std::string& job = "");
Json mail_export_dir_path(App& app);

}  // namespace pelmora
