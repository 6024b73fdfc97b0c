// Statements kept per connection: the same text runs again with new values, scripts are
// not kept, and a kept statement never escapes the checks it was prepared under.
#include "sql/statement_cache.h"

#include <gtest/gtest.h>

#include "fakes/fake_app.h"
#include "sql/sql_pool.h"
#include "sql/statement.h"
#include "support/failure.h"

namespace pelmora::sql {
namespace {

using pelmora::testing::TempDir;

// The values as the service reads them from a request's text.
ExecResult execute(Connection& c, const std::string& query, const Json& values) {
  // The values are dumped and read back so that binding starts from JSON text. The text has a name
  // of its own so that it outlives the list and the run, whatever the list keeps of it.
  const std::string text = values.dump();
  ValueList list;
  list.read(text);
  return sql::execute(c, query, list.values());
}

// Works like execute, but select_text writes the rows as JSON text and this parses them again, so
// tests compare rows as values and not as spelling.
Json select(Connection& c, const std::string& query, const Json& values) {
  const std::string text = values.dump();
  ValueList list;
  list.read(text);
  std::string out;
  select_text(c, query, list.values(), out);
  return Json::parse(out);
}

class StatementCacheTest : public ::testing::Test {
 protected:
  StatementCacheTest() : pool(dir.path() / "cache.db", 1) {}

  Json run(Connection& c, const std::string& query, Json values = Json::array()) { return select(c, query, values); }

  // The order of these two matters: the folder must exist before the pool opens its database in
  // it, and the pool must be gone before the folder is.
  TempDir dir;
  Pool pool;
};

TEST_F(StatementCacheTest, OneTextIsPreparedOnceAndRunsWithEachNewValue) {
  auto lease = pool.acquire();
  Connection& c = lease.connection();
  execute(c, "CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)", Json::array());
  const std::string insert = "INSERT INTO t VALUES (?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v";
  // The keys go k0, k1, k2, k0, k1, so the runs with 3 and 4 overwrite the values 0 and 1 while k2
  // keeps 2. A value left over from an earlier run would show in the rows below.
  for (int i = 0; i < 5; ++i) execute(c, insert, {"k" + std::to_string(i % 3), i});
  // Taken after the inserts, so the later difference does not depend on what setting up the table
  // added.
  const std::size_t kept = c.statements().size();
  EXPECT_EQ(run(c, "SELECT k, v FROM t ORDER BY k"),
            Json::array({{{"k", "k0"}, {"v", 3}}, {{"k", "k1"}, {"v", 4}}, {{"k", "k2"}, {"v", 2}}}));
  execute(c, insert, {"k9", 9});
  EXPECT_EQ(c.statements().size(), kept + 1);  // only the SELECT was new
  // A value left out is not taken over from the last run.
  EXPECT_THROW(execute(c, insert, {"k8"}), Failure);
  // Had ?2 still held the 9 bound for k9, the insert of k8 would have gone through and this count
  // would be 1.
  EXPECT_EQ(run(c, "SELECT count(*) AS n FROM t WHERE k = 'k8'")[0]["n"], 0);
}

TEST_F(StatementCacheTest, AFailedRunLeavesTheStatementReady) {
  auto lease = pool.acquire();
  Connection& c = lease.connection();
  execute(c, "CREATE TABLE u (k TEXT PRIMARY KEY)", Json::array());
  const std::string insert = "INSERT INTO u VALUES (?)";
  execute(c, insert, {"a"});
  // The run stops in the middle with a constraint error. The kept statement has to be reset after
  // it, or the next run could neither bind nor step it.
  EXPECT_THROW(execute(c, insert, {"a"}), Failure);  // UNIQUE
  execute(c, insert, {"b"});
  EXPECT_EQ(run(c, "SELECT group_concat(k) AS ks FROM u")[0]["ks"], "a,b");
}

TEST_F(StatementCacheTest, ScriptsRunWholeAndAreNotKept) {
  auto lease = pool.acquire();
  Connection& c = lease.connection();
  // A count relative to this one, since the connection may already hold statements of its own.
  const std::size_t before = c.statements().size();
  const ExecResult r =
      execute(c, "CREATE TABLE s (x); INSERT INTO s VALUES (1); INSERT INTO s VALUES (2);", Json::array());
  // The sum over the whole script: one row from each INSERT and none from the CREATE.
  EXPECT_EQ(r.rows_affected, 2);
  EXPECT_EQ(c.statements().size(), before);
  EXPECT_EQ(run(c, "SELECT count(*) AS n FROM s; ")[0]["n"], 2);  // a trailing separator is still one statement
  EXPECT_EQ(c.statements().size(), before + 1);
}

TEST_F(StatementCacheTest, AKeptStatementFollowsTheSchema) {
  auto lease = pool.acquire();
  Connection& c = lease.connection();
  execute(c, "CREATE TABLE w (a)", Json::array());
  execute(c, "INSERT INTO w VALUES (1)", Json::array());
  EXPECT_EQ(run(c, "SELECT * FROM w"), Json::array({{{"a", 1}}}));
  execute(c, "DROP TABLE w", Json::array());
  execute(c, "CREATE TABLE w (a, b)", Json::array());
  execute(c, "INSERT INTO w VALUES (2, 3)", Json::array());
  // The text is the one already run against the one-column table. Column names or a column count
  // remembered from that first run would lose b here.
  EXPECT_EQ(run(c, "SELECT * FROM w"), Json::array({{{"a", 2}, {"b", 3}}}));
}

TEST_F(StatementCacheTest, ATransactionStatementKeptOutsideABatchIsStillRefusedInside) {
  auto lease = pool.acquire();
  Connection& c = lease.connection();
  execute(c, "BEGIN", Json::array());
  execute(c, "COMMIT", Json::array());  // now kept, prepared while no batch held the transaction
  // From here the connection counts as inside a batch. The texts below are already kept, so a
  // check made just when preparing would miss them.
  c.set_transaction_held(true);
  EXPECT_THROW(execute(c, "COMMIT", Json::array()), Failure);
  EXPECT_THROW(execute(c, "BEGIN", Json::array()), Failure);
  c.set_transaction_held(false);
  // Both texts work again once the flag is off, so the refusal hangs on the connection's state and
  // has not spoiled the kept statements.
  execute(c, "BEGIN", Json::array());
  execute(c, "COMMIT", Json::array());
}

TEST_F(StatementCacheTest, AFullCacheStartsAfresh) {
  auto lease = pool.acquire();
  Connection& c = lease.connection();
  // Each number makes a different text, so the last five no longer fit beside the first kCapacity.
  for (std::size_t i = 0; i < StatementCache::kCapacity + 5; ++i) {
    EXPECT_EQ(run(c, "SELECT " + std::to_string(i) + " AS n")[0]["n"], static_cast<int64_t>(i));
  }
  EXPECT_LE(c.statements().size(), StatementCache::kCapacity);
  // With a capacity of N, the texts 0 to N-1 fill the cache. Emptying it when N arrives leaves N
  // to N+4, which is five.
  EXPECT_GE(c.statements().size(), 5u);
}

}  // namespace
}  // namespace pelmora::sql
