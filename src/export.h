/*
 * Declares the mail export commands, which take the App and return Json. Messages are passed by
 * const reference, so a command cannot change the caller's list; the forms ending in _to also take
 * a title.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "mail/export_message.h"
#include "mail/folder_cursor.h"
#include "mail/server_settings.h"

namespace pelmora {

Json mail_export_write(App& app, const std::string& name, const std::string& format, const std::vector<mail::ExportMessage>& messages);
Json mail_export_write_to(App& app, const std::string& name, const std::string& format, const std::vector<mail::ExportMessage>& messages, const std::string& title);
Json mail_export_eml_to(App& app, const std::string& name, const mail::ExportMessage& message, const std::string& title);
Json mail_export_emls_to(App& app, const std::vector<mail::ExportMessage>& messages, const std::string& title);
Json mail_export_dir_path(App& app);

}  // namespace pelmora
