#include "shell/main_thread.h"

#include <glib.h>

#include <exception>
#include <future>
#include <thread>

namespace pelmora::shell {

namespace {

std::thread::id main_id;

gboolean run_posted(gpointer data) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
  return G_SOURCE_REMOVE;
}

}  // namespace

void mark_main_thread() { main_id = std::this_thread::get_id(); }
bool on_main_thread() { return std::this_thread::get_id() == main_id; }

void post_to_main(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, heap, nullptr);
}

void run_on_main(const std::function<void()>& work) {
  if (on_main_thread()) {
    work();
    return;
  }
  std::promise<void> finished;
  auto result = finished.get_future();
  post_to_main([&] {
    try {
      work();
      finished.set_value();
    } catch (...) {
      finished.set_exception(std::current_exception());
    }
  });
  result.get();
}

}  // namespace pelmora::shell
