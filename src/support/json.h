#pragma once
#include <nlohmann/json.hpp>

namespace pelmora {
using Json = nlohmann::json;
}
