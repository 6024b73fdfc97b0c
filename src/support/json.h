#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace pelmora {
// Objects keep their keys in the order they were written: every answer lists its
// fields in its record's order, and the page (and its tests) may read them so.
using Json = nlohmann::ordered_json;

// A value already written as JSON text: replies too large to build as a tree
// (an import of hundreds of megabytes) travel to the page in this form.
struct JsonText {
  std::string text;
};
}  // namespace pelmora
