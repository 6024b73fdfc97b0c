/*
 * Declares the commands that save, look up and delete a mail credential by its reference; only
 * saving takes the secret, and each answers Json.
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

Json mail_credential_save(App& app, const std::string& reference, const std::string& secret);
Json mail_credential_has(App& app, const std::string& reference);
Json mail_credential_delete(App& app, const std::string& reference);

}  // namespace pelmora::mail
