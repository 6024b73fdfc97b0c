/*
 * Parks database connections with an open transaction in a map, by id, between one part of a save
 * and the next. take removes the entry while its part runs, and hold has to put the lease back
 * with the following part's number for the transaction to go on. A background thread sleeps until
 * the nearest deadline and drops what has expired. One mutex guards the map, and ROLLBACK runs
 * after it is released, so other transactions need not wait for SQLite.
 */
#include "sql/held_transactions.h"

#include <sqlite3.h>

#include <vector>

#include "sql/json_reader.h"
#include "sql/sql_error.h"

namespace pelmora::sql {

void roll_back(Lease& lease) {
  lease.connection().set_transaction_held(false);
  lease.connection().set_held_across_calls(false);
  // Autocommit is on when no transaction is open, which is also the case after SQLite has rolled
  // one back by itself on an error; a ROLLBACK would then fail.
  if (!sqlite3_get_autocommit(lease.handle())) sqlite3_exec(lease.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::optional<TransactionPartName> transaction_part_of(std::string_view args) {
  std::optional<TransactionPartName> out;
  try {
    JsonReader reader(args);
    if (reader.peek() != '{') return std::nullopt;
    reader.read_object([&](std::string_view key, JsonReader& value) {
      // Other members still have to be passed over, since the reader must stand past the value
      // when the callback returns.
      if (key != "transaction" || value.peek() != '{') {
        value.next_value();
        return;
      }
      TransactionPartName name;
      value.read_object([&](std::string_view member, JsonReader& field) {
        const std::string_view text = field.next_value();
        if (member == "id" && JsonReader::is_string(text)) {
          std::string scratch;
          name.id = std::string(JsonReader::string_of(text, scratch));
        }
        if ((member == "last" || member == "rollback") && text == "true") name.ends = true;
      });
      out = std::move(name);
    });
    reader.expect_end();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

HeldTransactions::HeldTransactions(std::chrono::milliseconds idle_limit) : idle_limit_(idle_limit) {}

HeldTransactions::~HeldTransactions() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so no later hold can add an entry or start the thread once the join
    // below is due.
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  roll_back_all();
}

void HeldTransactions::hold(const std::string& id, Lease lease, int64_t next_part) {
  std::unique_lock lock(mutex_);
  if (held_.contains(id) || stopping_) {
    lock.unlock();
    // The refused lease is the new one; a transaction already held under this id stays as it was.
    sql::roll_back(lease);
    throw SqlError("la transacción " + id + " ya está abierta");
  }
  // Each hold starts the idle limit anew: with 15000 ms, a part held at 10 s expires at 25 s.
  held_.emplace(id, Held{std::move(lease), next_part, std::chrono::steady_clock::now() + idle_limit_});
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  lock.unlock();
  changed_.notify_all();
}

Lease HeldTransactions::take(const std::string& id, int64_t part) {
  std::unique_lock lock(mutex_);
  auto found = held_.find(id);
  if (found == held_.end()) throw SqlError("la transacción " + id + " no está abierta");
  if (found->second.next_part != part) {
    // Out of order: the parts already run cannot be trusted to make a whole.
    auto node = held_.extract(found);
    lock.unlock();
    sql::roll_back(node.mapped().lease);
    throw SqlError("la transacción " + id + " esperaba otra parte");
  }
  auto node = held_.extract(found);
  return std::move(node.mapped().lease);
}

bool HeldTransactions::holds(const std::string& id) {
  std::lock_guard lock(mutex_);
  return held_.contains(id);
}

void HeldTransactions::roll_back(const std::string& id) {
  std::unique_lock lock(mutex_);
  auto found = held_.find(id);
  if (found == held_.end()) return;
  auto node = held_.extract(found);
  lock.unlock();
  sql::roll_back(node.mapped().lease);
}

void HeldTransactions::roll_back_all() {
  std::map<std::string, Held> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(held_);
  }
  for (auto& [id, held] : all) sql::roll_back(held.lease);
}

std::size_t HeldTransactions::count() {
  std::lock_guard lock(mutex_);
  return held_.size();
}

void HeldTransactions::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto next = std::chrono::steady_clock::time_point::max();
    for (const auto& [id, held] : held_) next = std::min(next, held.deadline);
    if (next == std::chrono::steady_clock::time_point::max()) {
      changed_.wait(lock);
      continue;
    }
    changed_.wait_until(lock, next);
    const auto now = std::chrono::steady_clock::now();
    std::vector<Held> expired;
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->second.deadline <= now) {
        // it++ steps to the next entry before extract invalidates the iterator to this one.
        expired.push_back(std::move(held_.extract(it++).mapped()));
      } else {
        ++it;
      }
    }
    // Woken by a notify or early: go round to check stopping_ and work out the nearest deadline
    // again.
    if (expired.empty()) continue;
    lock.unlock();
    for (Held& held : expired) sql::roll_back(held.lease);
    expired.clear();  // the connections go back to the pool here, outside the lock
    lock.lock();
  }
}

}  // namespace pelmora::sql
