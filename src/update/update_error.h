#pragma once
#include <string>

#include "support/failure.h"

namespace pelmora::update {

// Why an update was refused or could not be fetched. The texts carry the words the page
// sorts them by ("signature", "network", "manifest", "permission").
class UpdateError : public Failure {
 public:
  explicit UpdateError(const std::string& text) : Failure(text) {}
};

}  // namespace pelmora::update
