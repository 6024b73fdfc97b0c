/*
 * Declares shell_presence, which takes the App and gives back Json.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace pelmora {

Json shell_presence(App& app);

}  // namespace pelmora
