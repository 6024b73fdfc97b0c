#pragma once
#include <string>

#include "support/failure.h"

namespace pelmora {

// A database failure: SQLite's own text, or ours for a request the service refuses.
class SqlError : public Failure {
 public:
  explicit SqlError(const std::string& text) : Failure(text) {}
};

}  // namespace pelmora
