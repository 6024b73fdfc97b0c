#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "mail/export_message.h"
#include "mail/folder_cursor.h"
#include "mail/server_settings.h"

namespace pelmora::mail {

Json mail_account_check(App& app, const std::string& protocol, const MailServerArgs& m);
Json mail_account_test(App& app, const std::string& protocol, const ServerSettings& server, const std::string& username, const std::string& password);

}  // namespace pelmora::mail
