// WebKit's environment as the program sets it before any thread starts.
#include "shell/web_engine.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace pelmora::shell {
namespace {

// A null before means the variable is unset, the one state in which the program's value goes in.
// Any value already there stays, even "0", which is the opposite of the default "1".
TEST(WebEngine, SetsItsVariablesUnlessTheUserChose) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", nullptr, "1"},
      {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "0", "0"},
      {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", "1"},
      {"GLIBC_TUNABLES", nullptr, "glibc.malloc.mmap_threshold=1048576"},
      {"GLIBC_TUNABLES", "glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.name) + "=" + (c.before ? c.before : "(unset)");
    // The environment belongs to the whole process, so each case sets or clears its variable first
    // and unsets it at the end, leaving nothing for the next row.
    if (c.before) g_setenv(c.name, c.before, TRUE);
    else g_unsetenv(c.name);
    prepare_web_engine_environment();
    const char* now = g_getenv(c.name);
    ASSERT_NE(now, nullptr) << label;
    EXPECT_EQ(std::string(now), c.after) << label;
    g_unsetenv(c.name);
  }
}

}  // namespace
}  // namespace pelmora::shell
