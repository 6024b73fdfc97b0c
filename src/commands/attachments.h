/*
 * Commands over the attachment cache, plus saving one attachment elsewhere. Contents travel as
 * base64 text; writes answer with the path, while clearing, opening and a dismissed save dialog
 * answer null.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace pelmora {

Json attachment_cache_write(App& app, const std::string& id, const std::string& name, const std::string& data);
Json attachment_cache_read(App& app, const std::string& id, const std::string& name);
Json attachment_cache_clear(App& app);
Json attachment_open(App& app, const std::string& id, const std::string& name);
Json attachment_save_as(App& app, const std::string& name, const std::string& data, const std::string& title);
Json attachment_cache_dir(App& app);
Json attachment_cache_stats(App& app);

}  // namespace pelmora
