#pragma once
// Small helpers many tests share.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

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

// Whether `condition` comes true while it is asked again and again: for what another thread
// or a server does in its own time. The ceiling is far above any wait a loaded machine needs.
inline bool eventually(const std::function<bool()>& condition) {
  using namespace std::chrono_literals;
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

}  // namespace pelmora::testing
