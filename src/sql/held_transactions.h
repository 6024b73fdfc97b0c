#pragma once
// Transactions kept open from one batch to the next, so a large save can travel in parts
// that run while the page prepares the next one and still commit as one. A part waits for
// none: they come in order (a window's calls do) and one out of order is refused. A
// transaction left without its next part for the idle limit (its page went away or
// stopped) is rolled back, and so is every one still open when this ends.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "sql/sql_pool.h"

namespace pelmora::sql {

class HeldTransactions {
 public:
  static constexpr std::chrono::milliseconds kIdleLimit{15000};

  explicit HeldTransactions(std::chrono::milliseconds idle_limit = kIdleLimit);
  ~HeldTransactions();
  HeldTransactions(const HeldTransactions&) = delete;
  HeldTransactions& operator=(const HeldTransactions&) = delete;

  // Keeps `lease`, inside a transaction, for the part `next_part` of `id`.
  void hold(const std::string& id, Lease lease, int64_t next_part);
  // Takes back the lease for part `part` of `id`; throws SqlError when `id` holds no
  // transaction (never opened, ended, rolled back) or waits for another part.
  Lease take(const std::string& id, int64_t part);
  bool holds(const std::string& id);
  // Rolls back `id`, if held.
  void roll_back(const std::string& id);
  void roll_back_all();
  std::size_t count();

 private:
  struct Held {
    Lease lease;
    int64_t next_part;
    std::chrono::steady_clock::time_point deadline;
  };
  void run();

  std::chrono::milliseconds idle_limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Held> held_;
  bool stopping_ = false;
  std::thread thread_;  // started at the first transaction held
};

// Ends the transaction a lease's connection is in, if any, without writing anything.
void roll_back(Lease& lease);

// The transaction a batch's arguments (JSON text) name a part of (`transaction`), and
// whether that part ends it (the last, or a rollback). Such calls need a line of their own:
// a call queued between two parts may be waiting for their lock. None for text that names
// no transaction or is not an object.
struct TransactionPartName {
  std::string id;
  bool ends = false;
};
std::optional<TransactionPartName> transaction_part_of(std::string_view args);

}  // namespace pelmora::sql
