/*
 * Declares the commands that start and stop a watch on a mail account, both given the account's
 * id; starting also takes server arguments.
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

namespace pelmora::mail {

// Managed state kept between calls.
class Watchers {
 public:
};

Json mail_watch_start(App& app, const std::string& account_id, const MailServerArgs& m);
Json mail_watch_stop(App& app, const std::string& account_id);

}  // namespace pelmora::mail
