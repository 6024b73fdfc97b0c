#pragma once
// The page's one database, "sqlite:pelmora.db" in the config folder, behind the
// shell's `sql:*` calls. Safe to call from any thread.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "sql/sql_pool.h"
#include "support/json.h"

namespace pelmora {

class SqlService {
 public:
  static constexpr std::string_view kDatabase = "sqlite:pelmora.db";
  static constexpr std::string_view kFileName = "pelmora.db";

  explicit SqlService(std::filesystem::path config_dir);

  // verb: load | execute | select | batch | close, args as in docs/ipc.md.
  // Failures throw SqlError (SQLite's own text for database errors).
  Json call(std::string_view verb, const Json& args);

  Json load(const Json& args);
  Json execute(const Json& args);
  Json select(const Json& args);
  Json batch(const Json& args);
  Json close(const Json& args);

  // The pool behind the loaded database (tests look at every connection through it).
  std::shared_ptr<sql::Pool> pool();

 private:
  std::filesystem::path file() const { return config_dir_ / kFileName; }
  std::shared_ptr<sql::Pool> loaded_pool(const Json& args);

  std::filesystem::path config_dir_;
  std::mutex mutex_;
  std::shared_ptr<sql::Pool> pool_;
};

}  // namespace pelmora
