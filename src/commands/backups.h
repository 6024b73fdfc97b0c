#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace pelmora {

Json backup_write_to(App& app, const std::string& name, const std::string& data, const std::string& title);
Json backup_dir_path(App& app);
Json backup_write(App& app, const std::string& name, const std::string& data);
Json backup_read_picked(App& app, const std::string& title);

}  // namespace pelmora
