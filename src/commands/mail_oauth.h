#pragma once
// OAuth sign-in through the user's browser and revocation of a stored grant.
#include <optional>
#include <string>

#include "app/app.h"

namespace pelmora::mail {

Json mail_oauth_start(App& app, const std::string& email, const std::string& provider, const std::string& client_id,
                      const std::optional<std::string>& tenant, const std::optional<std::string>& client_secret,
                      const std::optional<std::string>& language);
Json mail_oauth_revoke(App& app, const std::string& reference);

}  // namespace pelmora::mail
