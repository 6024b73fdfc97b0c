#include "sql/checkpointer.h"

#include <sqlite3.h>

#include "sql/sql_pool.h"

namespace pelmora::sql {

Checkpointer::Checkpointer(std::filesystem::path file) : file_(std::move(file)) {}

Checkpointer::~Checkpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Checkpointer::wrote(int pages) {
  if (pages < kPages) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    asked_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
}

void Checkpointer::settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (!asked_ && !busy_) || stopping_; });
}

unsigned Checkpointer::copies() {
  std::lock_guard lock(mutex_);
  return copies_;
}

void Checkpointer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return asked_ || stopping_; });
    if (stopping_) break;
    asked_ = false;
    busy_ = true;
    lock.unlock();
    // A connection of its own for each copy, so none stays open between saves. PASSIVE
    // waits for nobody: what a reader still uses is copied at a later request.
    try {
      Connection connection(file_);
      sqlite3_wal_checkpoint_v2(connection.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } catch (...) {
      // The file is the writers' to report on; the next commit asks again.
    }
    lock.lock();
    busy_ = false;
    ++copies_;
    changed_.notify_all();
  }
  busy_ = false;
  changed_.notify_all();
}

}  // namespace pelmora::sql
