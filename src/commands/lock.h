#pragma once
// The single-instance lock record the page keeps in lock.json.
#include <optional>
#include <string>

#include "app/app.h"

namespace pelmora {

Json lock_read(App& app);
Json lock_write(App& app, const std::optional<std::string>& record);

}  // namespace pelmora
