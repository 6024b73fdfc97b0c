// A main-loop timer that sweeps what a page stopped asking for: it calls `sweep` every
// `every` while `sweep` says something is still held, then clears its id so that the next
// held thing starts it again.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <utility>

namespace pelmora::shell {

// A second past how long a thing is kept, so the sweep finds it stale.
template <class Duration>
std::chrono::seconds sweep_every(Duration keep_for) {
  return std::chrono::duration_cast<std::chrono::seconds>(keep_for) + std::chrono::seconds(1);
}

inline void start_sweeping(unsigned& timer, std::chrono::seconds every, std::function<bool()> sweep) {
  if (timer) return;
  struct Sweep {
    unsigned* timer;
    std::function<bool()> sweep;
  };
  timer = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(every.count()),
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Sweep*>(data);
        if (s->sweep()) return G_SOURCE_CONTINUE;
        *s->timer = 0;
        return G_SOURCE_REMOVE;
      },
      new Sweep{&timer, std::move(sweep)}, [](gpointer data) { delete static_cast<Sweep*>(data); });
}

}  // namespace pelmora::shell
