#pragma once
// Running one query text (one or more statements) on a connection, with the page's
// positional values: "?" (the next position), "?N" and "$N" (position N, from 1).
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/json_reader.h"
#include "sql/sql_pool.h"
#include "support/json.h"

namespace pelmora::sql {

struct ExecResult {
  int64_t rows_affected = 0;
  int64_t last_insert_id = 0;
};

// Throws SqlError with SQLite's text, or with ours for values that cannot be bound.
// Text values are bound without a copy: they must outlive the call.
ExecResult execute(sqlite3* db, std::string_view query, const std::vector<Value>& values);

// The rows of every statement in the text as JSON text: a list of objects keyed by column name.
std::string select_text(sqlite3* db, std::string_view query, const std::vector<Value>& values);
// The rows of a query without parameters as a tree (tests look at connections with it).
Json select(sqlite3* db, std::string_view query);

// The same on a pooled connection, whose prepared statements are kept for texts that
// hold a single statement.
ExecResult execute(Connection& connection, std::string_view query, const std::vector<Value>& values);
// Appends to `out`, so a caller may keep one buffer's room from answer to answer.
// With RowForm::Arrays each row is a list of its values in column order instead.
// Columns named in `objects` that hold a JSON object's text are written as that object.
enum class RowForm { Objects, Arrays };
void select_text(Connection& connection, std::string_view query, const std::vector<Value>& values, std::string& out,
                 RowForm form = RowForm::Objects, const std::vector<std::string>& objects = {});

}  // namespace pelmora::sql
