#include "shell/call_queue.h"

namespace pelmora::shell {

void CallQueue::submit(Start start) {
  waiting_.push_back(std::move(start));
  pump();
}

void CallQueue::pump() {
  if (pumping_) return;  // a call finishing inside the loop below: the loop goes on
  pumping_ = true;
  while (!busy_ && !waiting_.empty()) {
    Start start = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    auto once = std::make_shared<bool>(false);
    std::weak_ptr<int> alive = generation_;
    start([this, once, alive] {
      if (*once || alive.expired()) return;
      *once = true;
      busy_ = false;
      pump();
    });
  }
  pumping_ = false;
}

}  // namespace pelmora::shell
