#include "sql/sql_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "sql/sql_error.h"
#include "sql/statement.h"
#include "support/paths.h"

namespace pelmora {
namespace {

std::string text_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    throw SqlError(std::string("falta el texto ") + key);
  }
  return args[key].get<std::string>();
}

void check_database(const Json& args) {
  const std::string db = text_arg(args, "db");
  if (db != SqlService::kDatabase) throw SqlError("base de datos no admitida: " + db);
}

const Json& values_arg(const Json& args) {
  static const Json kNone = Json::array();
  return args.contains("values") ? args["values"] : kNone;
}

// The database holds mail: create it (and SQLite's side files, which copy its mode) 0600.
void create_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw SqlError(std::generic_category().message(errno));
  const int rc = ::fchmod(fd, 0600);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw SqlError(std::generic_category().message(err));
}

Json exec_json(const sql::ExecResult& r) {
  return Json{{"rowsAffected", r.rows_affected}, {"lastInsertId", r.last_insert_id}};
}

void rollback(sqlite3* db) { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

}  // namespace

SqlService::SqlService(std::filesystem::path config_dir) : config_dir_(std::move(config_dir)) {}

Json SqlService::call(std::string_view verb, const Json& args) {
  if (verb == "load") return load(args);
  if (verb == "execute") return execute(args);
  if (verb == "select") return select(args);
  if (verb == "batch") return batch(args);
  if (verb == "close") return close(args);
  throw SqlError("operación desconocida: sql:" + std::string(verb));
}

Json SqlService::load(const Json& args) {
  check_database(args);
  std::lock_guard lock(mutex_);
  if (!pool_) {
    paths::create_private_dirs(config_dir_);
    create_private_file(file());
    auto pool = std::make_shared<sql::Pool>(file());
    pool->acquire();  // opens the first connection now, so a broken file fails the load
    pool_ = std::move(pool);
  }
  return std::string(kDatabase);
}

std::shared_ptr<sql::Pool> SqlService::loaded_pool(const Json& args) {
  check_database(args);
  std::lock_guard lock(mutex_);
  if (!pool_) throw SqlError("la base de datos " + std::string(kDatabase) + " no está abierta");
  return pool_;
}

std::shared_ptr<sql::Pool> SqlService::pool() {
  std::lock_guard lock(mutex_);
  return pool_;
}

Json SqlService::execute(const Json& args) {
  auto pool = loaded_pool(args);
  const std::string query = text_arg(args, "query");
  auto lease = pool->acquire();
  return exec_json(sql::execute(lease.connection(), query, values_arg(args)));
}

Json SqlService::select(const Json& args) {
  auto pool = loaded_pool(args);
  const std::string query = text_arg(args, "query");
  auto lease = pool->acquire();
  return sql::select(lease.connection(), query, values_arg(args));
}

Json SqlService::batch(const Json& args) {
  auto pool = loaded_pool(args);
  if (!args.contains("statements") || !args["statements"].is_array()) {
    throw SqlError("falta la lista statements");
  }
  const Json& statements = args["statements"];
  for (const Json& s : statements) {
    if (!s.is_object() || !s.contains("query") || !s["query"].is_string()) {
      throw SqlError("cada sentencia necesita su texto query");
    }
  }
  auto lease = pool->acquire();
  sqlite3* db = lease.handle();
  // IMMEDIATE takes the write lock up front, so the busy timeout applies here and not
  // halfway through the list.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw SqlError(sqlite3_errmsg(db));
  }
  Json results = Json::array();
  lease.connection().set_transaction_held(true);
  try {
    for (const Json& s : statements) {
      results.push_back(
          exec_json(sql::execute(lease.connection(), s["query"].get_ref<const std::string&>(), values_arg(s))));
    }
    lease.connection().set_transaction_held(false);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw SqlError(sqlite3_errmsg(db));
  } catch (...) {
    lease.connection().set_transaction_held(false);
    if (!sqlite3_get_autocommit(db)) rollback(db);
    throw;
  }
  return results;
}

Json SqlService::close(const Json& args) {
  if (args.is_object() && args.contains("db") && !args["db"].is_null()) check_database(args);
  std::shared_ptr<sql::Pool> pool;
  {
    std::lock_guard lock(mutex_);
    pool.swap(pool_);
  }
  if (pool) pool->close_all();
  return true;
}

}  // namespace pelmora
