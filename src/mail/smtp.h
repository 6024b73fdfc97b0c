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

Json mail_send(App& app, const MailServerArgs& m, const ExportMessage& message);

}  // namespace pelmora::mail
