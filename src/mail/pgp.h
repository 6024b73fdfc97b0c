/*
 * Declares four PGP commands that take the App and return Json; the detached text given to
 * pgp_verify may be absent.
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

Json pgp_keys(App& app);
Json pgp_key_import(App& app, const std::string& armored);
Json pgp_key_forget(App& app, const std::string& fingerprint);
Json pgp_verify(App& app, const std::string& armored, const std::optional<std::string>& detached);

}  // namespace pelmora::mail
