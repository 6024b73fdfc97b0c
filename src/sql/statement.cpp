/*
 * Runs a query text one statement at a time on an SQLite connection and gathers either change
 * counts or rows written as JSON. The public functions pass a walker built on for_each_statement
 * into execute_each or select_each; the walker prepares and binds each statement, and the callback
 * it is given does the stepping. On a Connection, a text holding a single statement goes through
 * the connection's statement cache. A script's next statement is compiled after the one before has
 * run, so it can use a table just created. A failure throws at that statement, and nothing here
 * undoes the earlier ones.
 */
#include "sql/statement.h"

#include <algorithm>
#include <charconv>
#include <string>

#include <vector>

#include "sql/json_text.h"
#include "sql/sql_error.h"

namespace pelmora::sql {
namespace {

// Call it before any other SQLite call on this connection, since that could replace the message.
[[noreturn]] void fail(sqlite3* db) { throw SqlError(sqlite3_errmsg(db)); }

// Semicolons count as blank, so "SELECT 1; " leaves nothing behind. A comment does not: "SELECT 1;
// -- x" is run as a script and is not cached.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n;") == std::string_view::npos; }

class Statement {
 public:
  // Compiles the first statement of `rest` and moves `rest` past it, so repeated construction
  // walks through a script. The length is passed along, so the view needs no terminating zero.
  Statement(sqlite3* db, std::string_view& rest, unsigned flags = 0) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, rest.data(), static_cast<int>(rest.size()), flags, &stmt_, &tail) != SQLITE_OK) {
      fail(db);
    }
    // SQLite points `tail` into the same buffer, just after the statement it compiled; the
    // difference is the number of bytes used.
    rest.remove_prefix(static_cast<std::size_t>(tail - rest.data()));
  }
  // A cached statement: borrowed, and reset for its next use instead of finalized.
  Statement(sqlite3* db, sqlite3_stmt* cached) : db_(db), stmt_(cached), owned_(false) {}
  ~Statement() {
    if (owned_) {
      // Finalizing null does nothing, so an empty statement needs no test here.
      sqlite3_finalize(stmt_);
    } else {
      // Reset returns the error of the last step again; step() has already thrown it, so the
      // result is ignored. Clearing the bindings drops the pointers to the caller's text, which
      // were bound without a copy.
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

  void bind(const std::vector<Value>& values) {
    // This is the highest parameter index, not how many are written: a lone "?3" gives 3, and so
    // needs three values. Values beyond those asked for are ignored.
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
    // An index skipped by the numbering has no name and is treated like "?".
    if (!name || name[0] == '?') return static_cast<std::size_t>(index - 1);
    std::string_view text(name);
    // SQLite numbers "$N" by first appearance, not by N. In "VALUES ($2, $1)" index 1 is named
    // "$2" and takes values[1], while index 2 takes values[0].
    if (text.size() >= 2 && text[0] == '$') {
      unsigned long n = 0;
      const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
      // The whole name after "$" must be a number from 1 up: "$0", "$1a" and a number too large
      // for the type end in the error below, as do ":name" and "@name".
      if (ec == std::errc() && end == text.data() + text.size() && n >= 1) return n - 1;
    }
    throw SqlError("parámetro no admitido: " + std::string(text) + " (se usan ?, ?N o $N)");
  }

  void bind_one(int index, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.type) {
      case Value::Type::Null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
      case Value::Type::Integer:
        rc = sqlite3_bind_int64(stmt_, index, v.integer);
        break;
      case Value::Type::Real:
        rc = sqlite3_bind_double(stmt_, index, v.real);
        break;
      case Value::Type::Text:
        // The request's text outlives this use of the statement, which is reset before it goes.
        rc = sqlite3_bind_text64(stmt_, index, v.text.data(), v.text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    if (rc != SQLITE_OK) fail(db_);
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = true;
};

template <typename OnStatement>
void for_each_statement(sqlite3* db, std::string_view query, const std::vector<Value>& list, OnStatement on_statement) {
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::size_t before = rest.size();
    Statement stmt(db, rest);
    if (stmt.empty()) {
      // No statement and no progress: another round would prepare the same remainder forever.
      if (rest.size() == before) break;
      continue;
    }
    // Each statement gets the whole list from its start: in a script of two statements with one
    // "?" each, both take values[0].
    stmt.bind(list);
    on_statement(stmt);
  }
}

// A text of one statement is prepared once per connection and kept; scripts run as above.
template <typename OnStatement>
void for_each_statement(Connection& connection, std::string_view query, const std::vector<Value>& list,
                        OnStatement on_statement) {
  sqlite3* db = connection.handle();
  // Read once, so that the lookup and the later keep use the same key.
  const bool held = connection.transaction_held();
  sqlite3_stmt* cached = connection.statements().find(query, held);
  if (!cached) {
    std::string_view rest = query;
    {
      // A trial preparation that shows whether anything follows the first statement. "SELECT 1;"
      // leaves a blank rest and is lent out; with two statements the trial is finalized at the
      // closing brace and the walker above starts again from the whole text.
      Statement first(db, rest, SQLITE_PREPARE_PERSISTENT);
      if (!first.empty() && blank(rest)) cached = first.lend();
    }
    if (!cached) return for_each_statement(db, query, list, on_statement);
    // Handed to the cache before it runs: if binding or stepping throws, the cache still owns the
    // statement and the Statement below still resets it.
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
    // The total also counts rows changed by triggers and foreign key actions, so it serves only to
    // tell whether anything changed; the number added comes from sqlite3_changes64, which leaves
    // those out.
    const sqlite3_int64 total_before = sqlite3_total_changes64(db);
    // Rows are dropped, but stepping goes on to the end so that a statement returning rows, such
    // as INSERT with RETURNING, runs to completion.
    while (stmt.step() == SQLITE_ROW) {
    }
    // changes() keeps the count of an earlier statement after DDL; count only real changes.
    if (sqlite3_total_changes64(db) != total_before) result.rows_affected += sqlite3_changes64(db);
  });
  // This belongs to the connection, not to the query: if nothing was inserted here, it is still
  // the id of an earlier insert.
  result.last_insert_id = sqlite3_last_insert_rowid(db);
  return result;
}

// `as_object` must already have an entry for this column; select_each fills it after a statement's
// first step.
void append_value(std::string& out, sqlite3_stmt* stmt, int column, const std::vector<bool>& as_object) {
  if (as_object[static_cast<std::size_t>(column)]) return append_json_column_as_object(out, stmt, column);
  append_json_column(out, stmt, column);
}

// A row as a list of its values: a load of many rows carries no column name per value.
void append_array_row(std::string& out, sqlite3_stmt* stmt, const std::vector<bool>& as_object) {
  out.push_back('[');
  const int columns = sqlite3_column_count(stmt);
  for (int c = 0; c < columns; ++c) {
    if (c) out.push_back(',');
    append_value(out, stmt, c, as_object);
  }
  out.push_back(']');
}

template <typename Each>
void select_each(std::string& out, Each each, RowForm form = RowForm::Objects,
                 const std::vector<std::string>& objects = {}) {
  // The buffer may already hold text, so "first row" is judged from here. With 10 bytes present,
  // "[" makes 11 and the first row sees 11 > 11 as false; later rows find more and write a comma.
  // The test spans statements, so all their rows share one list.
  const std::size_t start = out.size();
  out.push_back('[');
  std::vector<std::string> keys;  // each column's `"name":`, written once per statement
  std::vector<bool> as_object;    // per column: named in `objects`
  each([&](Statement& stmt) {
    // The next statement of a script may have other columns, so nothing is carried over.
    keys.clear();
    as_object.clear();
    while (stmt.step() == SQLITE_ROW) {
      // After the first step, as the keys: a kept statement is prepared again there when the schema moved.
      if (as_object.empty()) {
        const int columns = sqlite3_column_count(stmt.get());
        for (int c = 0; c < columns; ++c) {
          const char* name = sqlite3_column_name(stmt.get(), c);
          as_object.push_back(name &&
                              std::find(objects.begin(), objects.end(), std::string_view(name)) != objects.end());
        }
      }
      if (form == RowForm::Arrays) {
        if (out.size() > start + 1) out.push_back(',');
        append_array_row(out, stmt.get(), as_object);
        continue;
      }
      // Named after the first step: a kept statement is prepared again there when the schema moved.
      if (keys.empty()) {
        const int columns = sqlite3_column_count(stmt.get());
        for (int c = 0; c < columns; ++c) {
          const char* name = sqlite3_column_name(stmt.get(), c);
          std::string key;
          // A column without a name is keyed by its index from 0. The temporary string behind the
          // view lives until the call ends.
          append_json_string(key, name ? std::string_view(name) : std::string_view(std::to_string(c)));
          key.push_back(':');
          keys.push_back(std::move(key));
        }
      }
      if (out.size() > start + 1) out.push_back(',');
      out.push_back('{');
      for (std::size_t c = 0; c < keys.size(); ++c) {
        if (c) out.push_back(',');
        out.append(keys[c]);
        append_value(out, stmt.get(), static_cast<int>(c), as_object);
      }
      out.push_back('}');
    }
  });
  out.push_back(']');
}

}  // namespace

ExecResult execute(sqlite3* db, std::string_view query, const std::vector<Value>& values) {
  return execute_each(db, [&](auto on) { for_each_statement(db, query, values, on); });
}

std::string select_text(sqlite3* db, std::string_view query, const std::vector<Value>& values) {
  std::string out;
  select_each(out, [&](auto on) { for_each_statement(db, query, values, on); });
  return out;
}

// A query without rows gives an empty list, since the brackets are written in any case.
Json select(sqlite3* db, std::string_view query) { return Json::parse(select_text(db, query, {})); }

ExecResult execute(Connection& connection, std::string_view query, const std::vector<Value>& values) {
  return execute_each(connection.handle(), [&](auto on) { for_each_statement(connection, query, values, on); });
}

// If a statement throws midway, `out` keeps the unfinished text appended so far.
void select_text(Connection& connection, std::string_view query, const std::vector<Value>& values, std::string& out,
                 RowForm form, const std::vector<std::string>& objects) {
  select_each(
      out, [&](auto on) { for_each_statement(connection, query, values, on); }, form, objects);
}

}  // namespace pelmora::sql
