/*
 * Declares the two POP3 commands, each of which takes the mailbox arguments and a list of uids.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "app/app.h"
#include "net/server_settings.h"

namespace pelmora::mail {

Json mail_pop3_sync(App& app, const MailServerArgs& m, const std::vector<uint64_t>& known);
Json mail_pop3_forget(App& app, const MailServerArgs& m, const std::vector<uint64_t>& uids);

}  // namespace pelmora::mail
