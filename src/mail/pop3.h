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

Json mail_pop3_sync(App& app, const MailServerArgs& m, const std::vector<uint64_t>& known);
Json mail_pop3_forget(App& app, const MailServerArgs& m, const std::vector<uint64_t>& uids);

}  // namespace pelmora::mail
