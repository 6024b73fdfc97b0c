#pragma once
// The attachment scan commands and the online service's key.
#include <optional>
#include <string>

#include "app/app.h"

namespace pelmora {

Json scan_engines(App& app);
Json scan_attachment(App& app, const std::string& name, const std::string& data, bool remote,
                     const std::optional<std::string>& api_url);
Json scan_api_key_save(App& app, const std::string& secret);
Json scan_api_key_has(App& app);
Json scan_api_key_delete(App& app);

}  // namespace pelmora
