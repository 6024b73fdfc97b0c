#pragma once
#include <string>

#include "support/failure.h"

namespace pelmora {

// A command's failure: its text reaches the page unchanged.
class CommandError : public Failure {
 public:
  explicit CommandError(const std::string& text) : Failure(text) {}
};

// Bodies that are not built yet answer with this text.
[[noreturn]] inline void not_available() { throw CommandError("no disponible"); }

}  // namespace pelmora
