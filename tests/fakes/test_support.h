#pragma once
// Small helpers many tests share.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/command_error.h"

namespace pelmora::testing {

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The text of the failure the call throws, or "<no failure>".
inline std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& e) {
    return e.what();
  }
  return "<no failure>";
}

}  // namespace pelmora::testing
