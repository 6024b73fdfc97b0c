#include "shell/web_engine.h"

#include <glib.h>

namespace pelmora::shell {

void prepare_web_engine_environment() {
  // WebKit's system memory monitor wakes every few seconds for as long as the program
  // runs, reading /proc/meminfo and the cgroup files byte by byte. Without it the web
  // process still watches its own size. A value the user set stays.
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
  // Our views draw without GL (new_page_settings), so GTK's own GL probe when it opens the
  // display is wasted: it loads the GL driver (llvmpipe and LLVM without a GPU) before the
  // window can show, a quarter of a second of a start.
  g_setenv("GDK_GL", "disable", FALSE);
}

WebKitSettings* new_page_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Pages of documents and lists, drawn by the web process into shared memory: the way every
  // test rig runs them, and it needs no GL context in the program.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef PELMORA_TESTING
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
  return settings;
}

}  // namespace pelmora::shell
