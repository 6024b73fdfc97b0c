#include "shell/piece_gate.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pelmora::shell {

PieceGate::PieceGate(std::size_t bound) : bound_(bound) {
  if (bound_ == 0) throw std::invalid_argument("a streamed answer needs room for one piece");
}

bool PieceGate::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return closed_ || held_ < bound_; });
  if (closed_) return false;
  ++held_;
  return true;
}

void PieceGate::taken(std::size_t pieces) {
  {
    std::lock_guard lock(mutex_);
    held_ -= std::min(pieces, held_);
  }
  room_.notify_all();
}

void PieceGate::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    held_ = 0;
    spare_ = std::string();
  }
  room_.notify_all();
}

void PieceGate::give_back(std::string buffer) {
  buffer.clear();
  std::lock_guard lock(mutex_);
  if (!closed_ && buffer.capacity() > spare_.capacity()) spare_ = std::move(buffer);
}

std::string PieceGate::spare() {
  std::lock_guard lock(mutex_);
  return std::exchange(spare_, std::string());
}

std::size_t PieceGate::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace pelmora::shell
