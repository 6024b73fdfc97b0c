/*
 * Opens, lends and takes back SQLite connections to one file. A connection's constructor sets it
 * up and registers callbacks that vet statements as they are compiled, pace the waits for a lock
 * and, given a checkpointer, report the log's size after a commit. The pool lends a connection
 * inside a lease, whose destructor brings it back. One mutex guards the idle list, the open count
 * and a generation number, which tells connections lent before the last close_all from current
 * ones.
 */
#include "sql/sql_pool.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <thread>

#include "sql/sql_error.h"

namespace pelmora::sql {
namespace {

// Named as the statement wrote them, in any letter case. fts3_tokenizer hands out and
// takes native addresses: script could have code run at an address it chose.
bool refused_function(const char* name) {
  return strcasecmp(name, "load_extension") == 0 || strcasecmp(name, "fts3_tokenizer") == 0;
}

// The page owns the schema of its one database; it may not reach other files or load code.
int authorize(void* user, int action, const char*, const char* arg2, const char*, const char*) {
  const auto* connection = static_cast<const Connection*>(user);
  switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      // SQLite asks while compiling a statement, not while running it, so a batch has to clear the
      // flag before it issues its own COMMIT.
      return connection->transaction_held() ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      return arg2 && refused_function(arg2) ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

int ask_for_checkpoint(void* checkpointer, sqlite3*, const char*, int pages) {
  static_cast<Checkpointer*>(checkpointer)->wrote(pages);
  // The commit is already done here; any other code would reach the caller as an error for a
  // commit that stands.
  return SQLITE_OK;
}

int wait_for_write_lock(void* connection, int count) {
  return static_cast<Connection*>(connection)->keep_waiting_for_lock(count) ? 1 : 0;
}

void exec_or_throw(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw SqlError(text);
  }
}

}  // namespace

Connection::Connection(const std::filesystem::path& file, Checkpointer* checkpointer,
                       std::atomic<int>* held_across_calls)
    : pool_held_across_calls_(held_across_calls) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still leave a handle, and the destructor does not run when a constructor
    // throws, so it is closed here. The error text is copied first because it belongs to the
    // handle.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(text);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // No writable schema, no raw writes to the file's pages: script cannot corrupt the file.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_handler(db_, wait_for_write_lock, this);
    exec_or_throw(db_, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    sqlite3_set_authorizer(db_, authorize, this);
    // Replaces SQLite's copy at commit (the automatic checkpoint shares this hook).
    if (checkpointer) sqlite3_wal_hook(db_, ask_for_checkpoint, checkpointer);
  } catch (...) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

Connection::~Connection() {
  set_held_across_calls(false);
  // Cached statements go before the handle: one left unfinalized would keep the database open past
  // sqlite3_close_v2.
  statements_.clear();
  if (db_) sqlite3_close_v2(db_);
}

void Connection::set_held_across_calls(bool held) {
  if (held == held_across_calls_) return;
  held_across_calls_ = held;
  if (pool_held_across_calls_) *pool_held_across_calls_ += held ? 1 : -1;
}

bool Connection::held_elsewhere() const {
  // The connection's own hold is discounted: with a count of 1 the holder compares 1 > 1 and gets
  // false, while the others compare 1 > 0 and get true.
  return pool_held_across_calls_ && pool_held_across_calls_->load() > (held_across_calls_ ? 1 : 0);
}

// SQLite's busy timeout, waited longer while another connection holds a transaction across
// calls (see kHeldTransactionWaitMs).
bool Connection::keep_waiting_for_lock(int count) {
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) busy_since_ = now;
  const int limit = held_elsewhere() ? kHeldTransactionWaitMs : kBusyTimeoutMs;
  if (now - busy_since_ >= std::chrono::milliseconds(limit)) return false;
  // Sleeps 1, 2, 4, 8 and 16 ms, then 25 ms each time, as the next step of 32 is capped.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 << std::min(count, 5), 25)));
  return true;
}

Lease::Lease(Pool& pool, std::unique_ptr<Connection> connection, unsigned generation)
    : pool_(&pool), connection_(std::move(connection)), generation_(generation) {}

Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), connection_(std::move(other.connection_)), generation_(other.generation_) {}

Lease::~Lease() {
  if (connection_) pool_->release(std::move(connection_), generation_);
}

Pool::Pool(std::filesystem::path file, std::size_t max_connections)
    : file_(std::move(file)), max_(max_connections), checkpointer_(file_) {}

// Needs the lock held and either an idle connection or room below max_. When it opens a connection
// it returns with the lock released, so a caller must not touch the pool's state afterwards.
Lease Pool::take_locked(std::unique_lock<std::mutex>& lock) {
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection), generation_);
  }
  // Open outside the lock: the first connection of a new file may take a while.
  ++open_;
  // Copied under the lock: if close_all runs during the opening, this number is out of date and
  // the connection is closed when its lease ends.
  const unsigned generation = generation_;
  lock.unlock();
  try {
    auto connection = std::make_unique<Connection>(file_, &checkpointer_, &held_across_calls_);
    return Lease(*this, std::move(connection), generation);
  } catch (...) {
    // The slot was counted before opening, so a failure gives it back and wakes a waiter that can
    // use it.
    lock.lock();
    --open_;
    returned_.notify_one();
    throw;
  }
}

Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  returned_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
  return take_locked(lock);
}

std::optional<Lease> Pool::try_acquire() {
  std::unique_lock lock(mutex_);
  if (idle_.empty() && open_ >= max_) return std::nullopt;
  return take_locked(lock);
}

void Pool::release(std::unique_ptr<Connection> connection, unsigned generation) {
  // Declared outside the block so that an outdated connection is closed after the mutex is freed.
  std::unique_ptr<Connection> to_close;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
      to_close = std::move(connection);
      --open_;
    } else {
      idle_.push_back(std::move(connection));
    }
  }
  returned_.notify_one();
}

void Pool::close_all() {
  std::vector<std::unique_ptr<Connection>> to_close;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    // With 10 open and 4 idle, 6 stay counted until their leases end.
    open_ -= idle_.size();
    to_close.swap(idle_);
  }
  returned_.notify_all();
}

std::size_t Pool::open_connections() {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace pelmora::sql
