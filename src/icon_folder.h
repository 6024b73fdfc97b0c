/*
 * Declares the two icon folder commands; scan also takes the folder as text.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace pelmora {

Json icon_folder_pick(App& app);
Json icon_folder_scan(App& app, const std::string& folder);

}  // namespace pelmora
