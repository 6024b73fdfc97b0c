/*
 * Declares two login checks for a mail account: one with its stored credential, one with a
 * password passed in.
 */
#pragma once
#include <string>

#include "app/app.h"
#include "net/server_settings.h"

namespace pelmora::mail {

Json mail_account_check(App& app, const std::string& protocol, const MailServerArgs& m);
Json mail_account_test(App& app, const std::string& protocol, const ServerSettings& server, const std::string& username,
                       const std::string& password);

}  // namespace pelmora::mail
