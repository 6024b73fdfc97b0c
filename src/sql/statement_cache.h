#pragma once
// Prepared statements kept per connection, keyed by their text. The page sends the
// same few texts thousands of times in one save; preparing each anew costs more than
// running it. The key also holds whether a batch owned the transaction at prepare
// time, since the authorizer's answer depends on it.
#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pelmora::sql {

class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 128;

  StatementCache() = default;
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // A reset statement for the text, or nullptr.
  sqlite3_stmt* find(std::string_view query, bool transaction_held) const;
  // Takes ownership; a full cache is emptied first (the page uses far fewer texts).
  void keep(std::string_view query, bool transaction_held, sqlite3_stmt* stmt);
  void clear();
  std::size_t size() const { return statements_.size(); }

 private:
  static std::string key(std::string_view query, bool transaction_held);
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace pelmora::sql
