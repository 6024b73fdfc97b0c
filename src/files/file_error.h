#pragma once
#include <string>

#include "support/failure.h"

namespace pelmora {

// A file command's failure: the system's text or the folder's own sentence.
class FileError : public Failure {
 public:
  explicit FileError(const std::string& text) : Failure(text) {}
};

}  // namespace pelmora
