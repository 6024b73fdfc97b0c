#pragma once
// The IDLE watcher commands: one watcher per account, news through "mail://watch".
#include <string>

#include "app/app.h"
#include "net/server_settings.h"

namespace pelmora::mail {

Json mail_watch_start(App& app, const std::string& account_id, const MailServerArgs& m);
Json mail_watch_stop(App& app, const std::string& account_id);

}  // namespace pelmora::mail
