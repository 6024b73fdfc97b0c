/*
 * Prints start steps timed from the process's launch: both ends count from boot, so their
 * difference is the elapsed time. The environment variable is read once, at the first step, and
 * the outcome is kept for the rest of the run.
 */
#include "shell/start_trace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace pelmora::shell {

namespace {

double seconds_since_boot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// When the kernel started this process (clock ticks since boot, the 22nd field of its stat):
// the loader's time before main() counts too.
double process_began() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second field, the program's name in parentheses, may itself hold spaces or ')', so
  // counting starts after the last one, at field 3.
  auto close = text.rfind(')');
  if (close == std::string::npos) return seconds_since_boot();
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  // At 100 ticks a second, 12345 ticks give 123.45 s.
  return static_cast<double>(std::strtoull(field.c_str(), nullptr, 10)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Trace {
  bool on = false;
  double began = 0;
};

const Trace& trace() {
  static const Trace value = [] {
    Trace t;
    const char* flag = std::getenv("PELMORA_START_TRACE");
    t.on = flag && *flag && std::string_view(flag) != "0";
    if (t.on) t.began = process_began();
    return t;
  }();
  return value;
}

}  // namespace

void trace_start_step(const char* step) {
  const Trace& t = trace();
  if (!t.on) return;
  std::fprintf(stderr, "start +%.3f s: %s\n", seconds_since_boot() - t.began, step);
}

}  // namespace pelmora::shell
