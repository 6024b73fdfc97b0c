#include "shell/web_engine.h"

#include <glib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pelmora::shell {
namespace {

// The variables this program set, not the user.
std::vector<const char*> set_here;

void set_default(const char* name, const std::string& value) {
  if (g_getenv(name)) return;
  g_setenv(name, value.c_str(), TRUE);
  set_here.push_back(name);
}

// The GPU's render node WebKit would hand its web process; without one, the usual first node's
// name, which nothing opens while the views draw without GL.
std::string render_node() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return it->path().string();
  }
  return "/dev/dri/renderD128";
}

}  // namespace

void prepare_web_engine_environment() {
  // WebKit's system memory monitor wakes every few seconds for as long as the program
  // runs, reading /proc/meminfo and the cgroup files byte by byte. Without it the web
  // process still watches its own size. A value the user set stays.
  set_default("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
  // Our views draw without GL (new_page_settings), so GTK's own GL probe when it opens the
  // display is wasted: it loads the GL driver (llvmpipe and LLVM without a GPU) before the
  // window can show, a quarter of a second of a start.
  set_default("GDK_GL", "disable");
  // For the same reason WebKit's DMA-BUF renderer has nothing to carry, yet looking up its
  // formats and the GPU's render node starts EGL, the GL driver and LLVM in the program when the
  // first page loads: about 20 MiB of memory and a few tenths of a second on the UI thread.
  // Both are asked only when these are unset.
  set_default("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  set_default("WEBKIT_WEB_RENDER_DEVICE_FILE", render_node());
  // A start's web process frees blocks of a megabyte and more. Once glibc has slid its threshold
  // up, such blocks come from the heap, which then kept about 9 MiB for good; mapped on their
  // own, they go back when freed. Read by the loader of the processes WebKit starts, not this one.
  set_default("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=1048576");
}

void leave_out_web_engine_environment(GAppLaunchContext* context) {
  for (const char* name : set_here) g_app_launch_context_unsetenv(context, name);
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
