// WebKit's environment as the program sets it before any thread starts.
#include "shell/web_engine.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace pelmora::shell {
namespace {

constexpr const char* kMonitor = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";

TEST(WebEngine, SwitchesOffTheSystemMemoryPollUnlessTheUserChose) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {{nullptr, "1"}, {"0", "0"}, {"1", "1"}};
  for (const auto& c : cases) {
    if (c.before) g_setenv(kMonitor, c.before, TRUE);
    else g_unsetenv(kMonitor);
    prepare_web_engine_environment();
    const char* now = g_getenv(kMonitor);
    ASSERT_NE(now, nullptr) << (c.before ? c.before : "unset");
    EXPECT_EQ(std::string(now), c.after) << (c.before ? c.before : "unset");
  }
  g_unsetenv(kMonitor);
}

}  // namespace
}  // namespace pelmora::shell
