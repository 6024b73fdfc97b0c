#include "sql/sql_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "sql/held_transactions.h"
#include "sql/json_reader.h"
#include "sql/json_text.h"
#include "sql/sql_error.h"
#include "sql/statement.h"
#include "support/paths.h"

namespace pelmora {
namespace {

using sql::JsonReader;

// One statement of a batch: its query and its values, a list already taken apart into
// the texts of its elements on the arguments' walk (a save's texts are not walked twice).
struct BatchStatement {
  std::string_view query;   // the JSON string, quotes included
  std::string_view values;  // when not a list: read as a whole, and refused there if not null
  std::vector<std::string_view> items;
  bool listed = false;
};

// The members of an arguments object the verbs read, as value texts (a repeated key: the last).
struct Args {
  std::optional<std::string_view> db;
  std::optional<std::string_view> query;
  std::optional<std::string_view> values;
  std::optional<std::string_view> arrays;
  std::optional<std::string_view> objects;
  std::optional<std::string_view> transaction;
  // A batch's statements, found while the arguments are read; empty until `statements` is a list.
  std::vector<BatchStatement> batch;
  bool batch_listed = false;
};

// A statement of a batch where the reader stands; one that is not an object has no query.
BatchStatement read_statement(JsonReader& reader) {
  BatchStatement s;
  if (reader.peek() != '{') {
    reader.next_value();
    return s;
  }
  reader.read_object([&](std::string_view key, JsonReader& value) {
    if (key == "values") {
      s.items.clear();
      s.values = {};
      s.listed = value.peek() == '[';
      if (s.listed) {
        value.read_array([&](JsonReader& item) { s.items.push_back(item.next_value()); });
      } else {
        s.values = value.next_value();
      }
      return;
    }
    const std::string_view text = value.next_value();
    if (key == "query") s.query = text;
  });
  return s;
}

// The arguments object read whole in one checked walk, so bad JSON fails before anything
// runs; a batch's list of statements is taken apart on the same walk.
Args read_args(std::string_view text) {
  Args args;
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return args;
  JsonReader reader(text);
  if (reader.peek() != '{') {
    reader.next_value();
    reader.expect_end();
    return args;
  }
  reader.read_object([&](std::string_view key, JsonReader& value) {
    if (key == "statements") {
      args.batch.clear();
      args.batch_listed = value.peek() == '[';
      if (!args.batch_listed) {
        value.next_value();
        return;
      }
      value.read_array([&](JsonReader& item) { args.batch.push_back(read_statement(item)); });
      return;
    }
    const std::string_view member = value.next_value();
    if (key == "db") args.db = member;
    if (key == "query") args.query = member;
    if (key == "values") args.values = member;
    if (key == "arrays") args.arrays = member;
    if (key == "objects") args.objects = member;
    if (key == "transaction") args.transaction = member;
  });
  reader.expect_end();
  return args;
}

std::string text_of(const std::optional<std::string_view>& value, const char* key) {
  if (!value || !JsonReader::is_string(*value)) throw SqlError(std::string("falta el texto ") + key);
  std::string scratch;
  return std::string(JsonReader::string_of(*value, scratch));
}

void check_database(const Args& args) {
  const std::string db = text_of(args.db, "db");
  if (db != SqlService::kDatabase) throw SqlError("base de datos no admitida: " + db);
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

void append_result(std::string& out, const sql::ExecResult& r) {
  out += "{\"rowsAffected\":";
  out += std::to_string(r.rows_affected);
  out += ",\"lastInsertId\":";
  out += std::to_string(r.last_insert_id);
  out += '}';
}

// {"transaction": {"id", "part", "last"}}: a batch that is one part of a transaction kept
// open across calls; {"id", "rollback": true} ends one without writing.
struct TransactionPart {
  std::string id;
  int64_t part = 0;
  bool last = false;
  bool rollback = false;
};

std::optional<TransactionPart> transaction_part(const Args& args) {
  if (!args.transaction || JsonReader::is_null(*args.transaction)) return std::nullopt;
  const std::string_view text = *args.transaction;
  if (text.empty() || text[0] != '{') throw SqlError("transaction debe ser un objeto {id, part, last}");
  TransactionPart out;
  bool named = false;
  bool numbered = false;
  JsonReader reader(text);
  reader.read_object([&](std::string_view key, JsonReader& value) {
    const std::string_view member = value.next_value();
    if (key == "id" && JsonReader::is_string(member)) {
      std::string scratch;
      out.id = std::string(JsonReader::string_of(member, scratch));
      named = !out.id.empty();
    } else if (key == "part") {
      sql::ValueList number;
      number.read("[" + std::string(member) + "]");
      const sql::Value& v = number.values().front();
      numbered = v.type == sql::Value::Type::Integer && v.integer >= 0;
      out.part = v.integer;
    } else if (key == "last") {
      out.last = member == "true";
    } else if (key == "rollback") {
      out.rollback = member == "true";
    }
  });
  if (!named || (!numbered && !out.rollback)) throw SqlError("transaction debe ser un objeto {id, part, last}");
  return out;
}

// {"objects": ["payload", ...]}: the columns whose JSON objects go into the answer as objects.
std::vector<std::string> object_columns(const Args& args) {
  std::vector<std::string> out;
  if (!args.objects || JsonReader::is_null(*args.objects)) return out;
  if (!JsonReader::is_array(*args.objects)) throw SqlError("objects debe ser una lista de columnas");
  JsonReader::elements(*args.objects, [&](std::string_view item) {
    if (!JsonReader::is_string(item)) throw SqlError("objects debe ser una lista de columnas");
    std::string scratch;
    out.emplace_back(JsonReader::string_of(item, scratch));
  });
  return out;
}

const std::vector<BatchStatement>& batch_statements(const Args& args) {
  if (!args.batch_listed) throw SqlError("falta la lista statements");
  for (const BatchStatement& s : args.batch) {
    if (!JsonReader::is_string(s.query)) throw SqlError("cada sentencia necesita su texto query");
  }
  return args.batch;
}

}  // namespace

SqlService::SqlService(std::filesystem::path config_dir) : config_dir_(std::move(config_dir)) {}

std::string SqlService::call_text(std::string_view verb, std::string_view args) {
  std::string out;
  call_text(verb, args, out);
  return out;
}

void SqlService::call_text(std::string_view verb, std::string_view args, std::string& out) {
  if (verb == "load") return load(args, out);
  if (verb == "execute" || verb == "batch") {
    // Counted once it has ended, failed or not: a failed script may have written part of itself.
    struct Counted {
      std::atomic<uint64_t>& writes;
      ~Counted() { writes.fetch_add(1); }
    } counted{writes_};
    return verb == "execute" ? execute(args, out) : batch(args, out);
  }
  if (verb == "select") return select(args, out);
  if (verb == "version") return version(args, out);
  if (verb == "close") return close(args, out);
  throw SqlError("operación desconocida: sql:" + std::string(verb));
}

Json SqlService::call(std::string_view verb, const Json& args) {
  return Json::parse(call_text(verb, args.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void SqlService::load(std::string_view text, std::string& out) {
  check_database(read_args(text));
  std::lock_guard lock(mutex_);
  if (!pool_) {
    paths::create_private_dirs(config_dir_);
    create_private_file(file());
    auto pool = std::make_shared<sql::Pool>(file());
    pool->acquire();  // opens the first connection now, so a broken file fails the load
    pool_ = std::move(pool);
  }
  sql::append_json_string(out, kDatabase);
}

std::shared_ptr<sql::Pool> SqlService::loaded_pool() {
  std::lock_guard lock(mutex_);
  if (!pool_) throw SqlError("la base de datos " + std::string(kDatabase) + " no está abierta");
  return pool_;
}

std::shared_ptr<sql::Pool> SqlService::pool() {
  std::lock_guard lock(mutex_);
  return pool_;
}

void SqlService::execute(std::string_view text, std::string& out) {
  const Args args = read_args(text);
  check_database(args);
  auto pool = loaded_pool();
  const std::string query = text_of(args.query, "query");
  sql::ValueList values;
  values.read(args.values.value_or(""));
  auto lease = pool->acquire();
  append_result(out, sql::execute(lease.connection(), query, values.values()));
}

void SqlService::select(std::string_view text, std::string& out) {
  const Args args = read_args(text);
  check_database(args);
  auto pool = loaded_pool();
  const std::string query = text_of(args.query, "query");
  sql::ValueList values;
  values.read(args.values.value_or(""));
  // {"arrays": true} asks for each row as a list of values in column order.
  const auto form = args.arrays == std::string_view("true") ? sql::RowForm::Arrays : sql::RowForm::Objects;
  const std::vector<std::string> objects = object_columns(args);
  auto lease = pool->acquire();
  const sqlite3_int64 changes = sqlite3_total_changes64(lease.handle());
  struct Counted {
    std::atomic<uint64_t>& writes;
    sqlite3* db;
    sqlite3_int64 before;
    ~Counted() {
      if (sqlite3_total_changes64(db) != before) writes.fetch_add(1);
    }
  } counted{writes_, lease.handle(), changes};
  sql::select_text(lease.connection(), query, values.values(), out, form, objects);
}

void SqlService::version(std::string_view text, std::string& out) {
  check_database(read_args(text));
  out += std::to_string(writes_.load());
}

void SqlService::batch(std::string_view text, std::string& out) {
  const Args args = read_args(text);
  check_database(args);
  auto pool = loaded_pool();
  const std::optional<TransactionPart> part = transaction_part(args);
  if (part && part->rollback) {
    held_.roll_back(part->id);
    out += "[]";
    return;
  }
  const std::vector<BatchStatement>& statements = batch_statements(args);
  const bool opens = !part || part->part == 0;
  if (part && opens && held_.holds(part->id)) throw SqlError("la transacción " + part->id + " ya está abierta");
  // A later part goes on in the transaction its first part opened.
  sql::Lease lease = opens ? pool->acquire() : held_.take(part->id, part->part);
  sqlite3* db = lease.handle();
  // IMMEDIATE takes the write lock up front, so the busy timeout applies here and not
  // halfway through the list.
  if (opens && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw SqlError(sqlite3_errmsg(db));
  }
  const bool commits = !part || part->last;
  // Other connections wait longer for the write lock while this one keeps it between calls.
  if (part && opens && !commits) lease.connection().set_held_across_calls(true);
  // Written aside: a failed batch answers nothing but its error.
  std::string results = "[";
  lease.connection().set_transaction_held(true);
  try {
    // One list of values and one scratch for the whole batch: their room is reused.
    sql::ValueList values;
    std::string query;
    for (const BatchStatement& s : statements) {
      query.clear();
      const std::string_view q = JsonReader::string_of(s.query, query);
      if (s.listed) {
        values.take(s.items);
      } else {
        values.read(s.values);
      }
      if (results.size() > 1) results.push_back(',');
      append_result(results, sql::execute(lease.connection(), q, values.values()));
    }
    if (commits) {
      lease.connection().set_transaction_held(false);
      if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw SqlError(sqlite3_errmsg(db));
      lease.connection().set_held_across_calls(false);
    }
  } catch (...) {
    // A part that fails ends its whole transaction: the parts before it go too.
    sql::roll_back(lease);
    throw;
  }
  if (!commits) held_.hold(part->id, std::move(lease), part->part + 1);
  results.push_back(']');
  out += results;
}

void SqlService::close(std::string_view text, std::string& out) {
  const Args args = read_args(text);
  if (args.db && !JsonReader::is_null(*args.db)) check_database(args);
  std::shared_ptr<sql::Pool> pool;
  {
    std::lock_guard lock(mutex_);
    pool.swap(pool_);
  }
  held_.roll_back_all();
  if (pool) pool->close_all();
  out += "true";
}

}  // namespace pelmora
