#pragma once
// A value under its own lock, read and replaced whole; the lock is never held
// beyond the copy, so two Guarded values never need a lock order.
#include <mutex>
#include <utility>

namespace pelmora {

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T initial) : value_(std::move(initial)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace pelmora
