#pragma once
// The benches run their Python peers as child processes and read what they print.
#include <cstdio>
#include <string>

namespace pelmora::bench {

inline std::string peer_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace pelmora::bench
