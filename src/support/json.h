#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace pelmora {
using Json = nlohmann::json;

// A value already written as JSON text: replies too large to build as a tree
// (an import of hundreds of megabytes) travel to the page in this form.
struct JsonText {
  std::string text;
};
}
