#pragma once
// GTK is touched only on the main thread: these hop there from anywhere.
#include <functional>

namespace pelmora::shell {

void mark_main_thread();
bool on_main_thread();
// Runs `work` on the main loop and waits for it (runs at once on the main thread).
void run_on_main(const std::function<void()>& work);
// Queues `work` on the main loop and returns at once.
void post_to_main(std::function<void()> work);

}  // namespace pelmora::shell
