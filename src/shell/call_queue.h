#pragma once
// Keeps page calls in arrival order around calls that hold the line: a
// synchronous command (and any dialog loop it runs), or a blocking one that
// answers later from a worker. Pure: no GTK, runs on one thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

namespace pelmora::shell {

class CallQueue {
 public:
  // Called once when the call no longer holds the line; may be called later.
  using Done = std::function<void()>;
  using Start = std::function<void(Done)>;

  // Runs the call now when the line is free, else after every earlier one.
  void submit(Start start);

  bool busy() const { return busy_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void pump();

  std::deque<Start> waiting_;
  bool busy_ = false;
  bool pumping_ = false;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace pelmora::shell
