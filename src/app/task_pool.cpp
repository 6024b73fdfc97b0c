/*
 * Runs queued tasks on worker threads that share one queue, one idle count and one stop flag, all
 * under mutex_.
 */
#include "app/task_pool.h"

namespace pelmora {

TaskPool::TaskPool(std::size_t initial_workers) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < initial_workers; ++i) start_worker();
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  // Joined without holding mutex_, because workers need it to drain the queue before they leave.
  for (auto& t : workers_) t.join();
}

void TaskPool::start_worker() {
  workers_.emplace_back([this] { work(); });
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // A woken worker counts as idle until it retakes the lock, so idle_ is weighed against the
    // whole queue: one idle and two queued starts another.
    if (idle_ < queue_.size()) start_worker();
  }
  ready_.notify_one();
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and drained
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace pelmora
