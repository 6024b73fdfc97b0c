#pragma once
// Running one query text (one or more statements) on a connection, with the page's
// positional values: "?" (the next position), "?N" and "$N" (position N, from 1).
#include <sqlite3.h>

#include <cstdint>
#include <string_view>

#include "sql/sql_pool.h"
#include "support/json.h"

namespace pelmora::sql {

struct ExecResult {
  int64_t rows_affected = 0;
  int64_t last_insert_id = 0;
};

// Throws SqlError with SQLite's text, or with ours for values that cannot be bound.
ExecResult execute(sqlite3* db, std::string_view query, const Json& values);

// The rows of every statement in the text, each an object keyed by column name.
Json select(sqlite3* db, std::string_view query, const Json& values);

// The same on a pooled connection, whose prepared statements are kept for texts that
// hold a single statement.
ExecResult execute(Connection& connection, std::string_view query, const Json& values);
Json select(Connection& connection, std::string_view query, const Json& values);

}  // namespace pelmora::sql
