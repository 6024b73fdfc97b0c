#pragma once
// The page's one database, "sqlite:pelmora.db" in the config folder, behind the
// shell's `sql:*` calls. Safe to call from any thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sql/held_transactions.h"
#include "sql/sql_pool.h"
#include "support/json.h"

namespace pelmora {

class SqlService {
 public:
  static constexpr std::string_view kDatabase = "sqlite:pelmora.db";
  static constexpr std::string_view kFileName = "pelmora.db";

  explicit SqlService(std::filesystem::path config_dir);

  // verb: load | execute | select | batch | version | close; `args` the JSON text of the arguments
  // object as in docs/ipc.md, read where it stands; the answer as JSON text (a select's
  // rows are written straight to it). Failures throw SqlError (SQLite's own text for
  // database errors).
  std::string call_text(std::string_view verb, std::string_view args);
  // The same appended to `out`, whose room a caller may keep from answer to answer.
  void call_text(std::string_view verb, std::string_view args, std::string& out);
  // The same with arguments and answer as trees.
  Json call(std::string_view verb, const Json& args);

  // The pool behind the loaded database (tests look at every connection through it).
  std::shared_ptr<sql::Pool> pool();
  // Transactions kept open between the parts of a batch (tests).
  sql::HeldTransactions& held_transactions() { return held_; }

 private:
  std::filesystem::path file() const { return config_dir_ / kFileName; }
  std::shared_ptr<sql::Pool> loaded_pool();
  void load(std::string_view args, std::string& out);
  void execute(std::string_view args, std::string& out);
  void select(std::string_view args, std::string& out);
  void batch(std::string_view args, std::string& out);
  // How many calls may have written so far: a number that moves with every execute and
  // batch (ended, failed or not) and every select that changed rows. Nothing else
  // writes the file, so a reader that saw the same number before has nothing new to read.
  void version(std::string_view args, std::string& out);
  void close(std::string_view args, std::string& out);

  std::filesystem::path config_dir_;
  std::mutex mutex_;
  std::shared_ptr<sql::Pool> pool_;
  std::atomic<uint64_t> writes_{0};
  // After the pool, so its transactions are rolled back before the pool goes.
  sql::HeldTransactions held_;
};

}  // namespace pelmora
