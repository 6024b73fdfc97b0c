#pragma once
#include <cstddef>
#include <functional>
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

// Where an answer written as JSON text goes while it is being written: pieces, in order,
// that joined are the answer. A failure after some pieces voids the pieces already given.
using TextPieces = std::function<void(std::string&& piece)>;
// A command handing on its answer in pieces gathers about this much before handing it on.
inline constexpr std::size_t kTextPieceBytes = std::size_t{4} << 20;
}  // namespace pelmora
