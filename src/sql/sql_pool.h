#pragma once
// A pool of SQLite connections to one database file. Every connection is opened the
// same way: foreign keys on, WAL journal, a busy timeout, ATTACH/DETACH and extension
// loading refused, synchronous NORMAL (WAL keeps every commit whole; only a power cut can
// drop the last ones). A connection is used by one thread at a time, through a Lease.
// The log is copied back into the file by the pool's Checkpointer, off the commits' path.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sql/checkpointer.h"
#include "sql/statement_cache.h"

namespace pelmora::sql {

inline constexpr std::size_t kMaxConnections = 10;
inline constexpr int kBusyTimeoutMs = 5000;
// How long a connection waits for the write lock while a transaction held across calls
// (a save in parts) has it: the parts follow one another and the save ends, or is rolled
// back when its page goes or stops sending, on its own; a write that gave up meanwhile
// would be a change lost.
inline constexpr int kHeldTransactionWaitMs = 300000;

class Connection {
 public:
  // Throws SqlError. With a checkpointer, a commit that grows the log past its threshold
  // asks it for the copy instead of making it there.
  // `held_across_calls` counts the pool's connections in a transaction held across calls.
  explicit Connection(const std::filesystem::path& file, Checkpointer* checkpointer = nullptr,
                      std::atomic<int>* held_across_calls = nullptr);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* handle() const { return db_; }

  // While set, statements that begin or end a transaction are refused: a batch owns it.
  void set_transaction_held(bool held) { transaction_held_ = held; }
  bool transaction_held() const { return transaction_held_; }

  // Set while this connection's transaction stays open from one call to the next.
  void set_held_across_calls(bool held);
  // Another connection of the pool holds a transaction across calls.
  bool held_elsewhere() const;
  // SQLite's busy handler: waits a little and says whether to try again (the `count`th time).
  bool keep_waiting_for_lock(int count);

  StatementCache& statements() { return statements_; }

 private:
  sqlite3* db_ = nullptr;
  StatementCache statements_;
  bool transaction_held_ = false;
  bool held_across_calls_ = false;
  std::atomic<int>* pool_held_across_calls_ = nullptr;
  std::chrono::steady_clock::time_point busy_since_;
};

class Pool;

// Exclusive use of one pooled connection; it returns to the pool when the lease ends.
class Lease {
 public:
  Lease(Pool& pool, std::unique_ptr<Connection> connection, unsigned generation);
  ~Lease();
  Lease(Lease&& other) noexcept;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Lease& operator=(Lease&&) = delete;
  sqlite3* handle() const { return connection_->handle(); }
  Connection& connection() const { return *connection_; }

 private:
  Pool* pool_;
  std::unique_ptr<Connection> connection_;
  unsigned generation_;
};

class Pool {
 public:
  explicit Pool(std::filesystem::path file, std::size_t max_connections = kMaxConnections);

  // Waits while every connection is leased out.
  Lease acquire();
  // Nothing when every connection is leased out.
  std::optional<Lease> try_acquire();
  // Closes the idle connections now and the leased ones when they come back.
  void close_all();
  std::size_t open_connections();
  Checkpointer& checkpointer() { return checkpointer_; }

 private:
  std::atomic<int> held_across_calls_{0};
  friend class Lease;
  void release(std::unique_ptr<Connection> connection, unsigned generation);
  Lease take_locked(std::unique_lock<std::mutex>& lock);

  std::filesystem::path file_;
  std::size_t max_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
  unsigned generation_ = 0;
  // Last, so it stops before the connections close (the last close copies what is left).
  Checkpointer checkpointer_;
};

}  // namespace pelmora::sql
