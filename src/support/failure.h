#pragma once
#include <stdexcept>
#include <string>

namespace pelmora {

// A failure whose text is already the sentence the page shows: the command boundary
// passes it on unchanged. Each area throws its own kind.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

// The system's own text for a failed call (strerror and the like).
class SystemFailure : public Failure {
 public:
  explicit SystemFailure(const std::string& text) : Failure(text) {}
};

}  // namespace pelmora
