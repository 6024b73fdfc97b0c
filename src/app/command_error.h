#pragma once
#include <stdexcept>
#include <string>

namespace pelmora {

// A command's failure: its text reaches the page unchanged.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

// Bodies that are not built yet answer with this text.
[[noreturn]] inline void not_available() { throw CommandError("no disponible"); }

}  // namespace pelmora
