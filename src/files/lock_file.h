#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace pelmora {

Json lock_read(App& app);
Json lock_write(App& app, const std::optional<std::string>& record);

}  // namespace pelmora
