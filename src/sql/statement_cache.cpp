/*
 * Owns prepared statements and finalizes them on replacement, clearing or destruction, which must
 * come before the connection is closed.
 */
#include "sql/statement_cache.h"

namespace pelmora::sql {

StatementCache::~StatementCache() { clear(); }

std::string StatementCache::key(std::string_view query, bool transaction_held) {
  std::string out;
  out.reserve(query.size() + 1);
  // The leading letter lets one text have two entries, one for each transaction state.
  out.push_back(transaction_held ? 'T' : 'F');
  out.append(query);
  return out;
}

sqlite3_stmt* StatementCache::find(std::string_view query, bool transaction_held) const {
  const auto it = statements_.find(key(query, transaction_held));
  return it == statements_.end() ? nullptr : it->second;
}

void StatementCache::keep(std::string_view query, bool transaction_held, sqlite3_stmt* stmt) {
  if (statements_.size() >= kCapacity) clear();
  auto [it, added] = statements_.emplace(key(query, transaction_held), stmt);
  // The older statement under this key is finalized, so pointers to it from find are dead.
  if (!added) {
    sqlite3_finalize(it->second);
    it->second = stmt;
  }
}

void StatementCache::clear() {
  for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
}

}  // namespace pelmora::sql
