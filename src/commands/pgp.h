#pragma once
// The PGP commands: the imported public keys and the signature checks.
#include <optional>
#include <string>

#include "app/app.h"

namespace pelmora::mail {

Json pgp_keys(App& app);
Json pgp_key_import(App& app, const std::string& armored);
Json pgp_key_forget(App& app, const std::string& fingerprint);
Json pgp_verify(App& app, const std::string& armored, const std::optional<std::string>& detached);

}  // namespace pelmora::mail
