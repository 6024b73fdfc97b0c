#include "sql/statement.h"

#include <charconv>
#include <string>

#include "sql/sql_error.h"
#include "support/utf8.h"

namespace pelmora::sql {
namespace {

[[noreturn]] void fail(sqlite3* db) { throw SqlError(sqlite3_errmsg(db)); }

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n;") == std::string_view::npos; }

class Statement {
 public:
  Statement(sqlite3* db, std::string_view& rest, unsigned flags = 0) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, rest.data(), static_cast<int>(rest.size()), flags, &stmt_, &tail) != SQLITE_OK) {
      fail(db);
    }
    rest.remove_prefix(static_cast<std::size_t>(tail - rest.data()));
  }
  // A cached statement: borrowed, and reset for its next use instead of finalized.
  Statement(sqlite3* db, sqlite3_stmt* cached) : db_(db), stmt_(cached), owned_(false) {}
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  // Hands the statement to a cache; this object then only resets it.
  sqlite3_stmt* lend() {
    owned_ = false;
    return stmt_;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool empty() const { return stmt_ == nullptr; }  // only blanks or comments were left
  sqlite3_stmt* get() const { return stmt_; }

  void bind(const Json& values) {
    const int count = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= count; ++i) {
      const std::size_t position = value_position(i);
      if (position >= values.size()) {
        throw SqlError("falta el valor del parámetro " + parameter_text(i) + ": se dieron " +
                       std::to_string(values.size()) + " valores");
      }
      bind_one(i, values[position]);
    }
  }

  // SQLITE_ROW or SQLITE_DONE.
  int step() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(db_);
    return rc;
  }

 private:
  std::string parameter_text(int index) const {
    const char* name = sqlite3_bind_parameter_name(stmt_, index);
    return name ? name : "?";
  }

  // Anonymous "?" and "?N" already sit at their SQLite index; "$N" names position N.
  std::size_t value_position(int index) const {
    const char* name = sqlite3_bind_parameter_name(stmt_, index);
    if (!name || name[0] == '?') return static_cast<std::size_t>(index - 1);
    std::string_view text(name);
    if (text.size() >= 2 && text[0] == '$') {
      unsigned long n = 0;
      const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
      if (ec == std::errc() && end == text.data() + text.size() && n >= 1) return n - 1;
    }
    throw SqlError("parámetro no admitido: " + std::string(text) + " (se usan ?, ?N o $N)");
  }

  void bind_one(int index, const Json& v) {
    int rc = SQLITE_OK;
    switch (v.type()) {
      case Json::value_t::null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
      case Json::value_t::boolean:
        rc = sqlite3_bind_int64(stmt_, index, v.get<bool>() ? 1 : 0);
        break;
      case Json::value_t::number_integer:
        rc = sqlite3_bind_int64(stmt_, index, v.get<int64_t>());
        break;
      case Json::value_t::number_unsigned: {
        const uint64_t u = v.get<uint64_t>();
        rc = u <= static_cast<uint64_t>(INT64_MAX) ? sqlite3_bind_int64(stmt_, index, static_cast<int64_t>(u))
                                                   : sqlite3_bind_double(stmt_, index, static_cast<double>(u));
        break;
      }
      case Json::value_t::number_float:
        rc = sqlite3_bind_double(stmt_, index, v.get<double>());
        break;
      case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      default: {
        // Arrays and objects are stored as their JSON text (the page's JSON columns).
        const std::string s = v.dump();
        rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
    }
    if (rc != SQLITE_OK) fail(db_);
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = true;
};

Json column_value(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return utf8::repair(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      Json out = Json::array();
      for (int i = 0; i < size; ++i) out.push_back(bytes[i]);
      return out;
    }
    default:
      return nullptr;
  }
}

const Json& checked_values(const Json& values) {
  static const Json kNone = Json::array();
  if (values.is_null()) return kNone;
  if (!values.is_array()) throw SqlError("values debe ser una lista");
  return values;
}

template <typename OnStatement>
void for_each_statement(sqlite3* db, std::string_view query, const Json& values, OnStatement on_statement) {
  const Json& list = checked_values(values);
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::size_t before = rest.size();
    Statement stmt(db, rest);
    if (stmt.empty()) {
      if (rest.size() == before) break;
      continue;
    }
    stmt.bind(list);
    on_statement(stmt);
  }
}

// A text of one statement is prepared once per connection and kept; scripts run as above.
template <typename OnStatement>
void for_each_statement(Connection& connection, std::string_view query, const Json& values, OnStatement on_statement) {
  sqlite3* db = connection.handle();
  const bool held = connection.transaction_held();
  const Json& list = checked_values(values);
  sqlite3_stmt* cached = connection.statements().find(query, held);
  if (!cached) {
    std::string_view rest = query;
    {
      Statement first(db, rest, SQLITE_PREPARE_PERSISTENT);
      if (!first.empty() && blank(rest)) cached = first.lend();
    }
    if (!cached) return for_each_statement(db, query, values, on_statement);
    connection.statements().keep(query, held, cached);
  }
  Statement stmt(db, cached);
  stmt.bind(list);
  on_statement(stmt);
}

template <typename Each>
ExecResult execute_each(sqlite3* db, Each each) {
  ExecResult result;
  each([&](Statement& stmt) {
    const sqlite3_int64 total_before = sqlite3_total_changes64(db);
    while (stmt.step() == SQLITE_ROW) {
    }
    // changes() keeps the count of an earlier statement after DDL; count only real changes.
    if (sqlite3_total_changes64(db) != total_before) result.rows_affected += sqlite3_changes64(db);
  });
  result.last_insert_id = sqlite3_last_insert_rowid(db);
  return result;
}

template <typename Each>
Json select_each(Each each) {
  Json rows = Json::array();
  each([&](Statement& stmt) {
    while (stmt.step() == SQLITE_ROW) {
      // Counted after the step: a kept statement is prepared again there when the schema moved.
      const int columns = sqlite3_column_count(stmt.get());
      Json row = Json::object();
      for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt.get(), c);
        row[name ? name : std::to_string(c)] = column_value(stmt.get(), c);
      }
      rows.push_back(std::move(row));
    }
  });
  return rows;
}

}  // namespace

ExecResult execute(sqlite3* db, std::string_view query, const Json& values) {
  return execute_each(db, [&](auto on) { for_each_statement(db, query, values, on); });
}

Json select(sqlite3* db, std::string_view query, const Json& values) {
  return select_each([&](auto on) { for_each_statement(db, query, values, on); });
}

ExecResult execute(Connection& connection, std::string_view query, const Json& values) {
  return execute_each(connection.handle(), [&](auto on) { for_each_statement(connection, query, values, on); });
}

Json select(Connection& connection, std::string_view query, const Json& values) {
  return select_each([&](auto on) { for_each_statement(connection, query, values, on); });
}

}  // namespace pelmora::sql
