#pragma once
// The keyring commands of the mail accounts.
#include <string>

#include "app/app.h"

namespace pelmora::mail {

Json mail_credential_save(App& app, const std::string& reference, const std::string& secret);
Json mail_credential_has(App& app, const std::string& reference);
Json mail_credential_delete(App& app, const std::string& reference);

}  // namespace pelmora::mail
