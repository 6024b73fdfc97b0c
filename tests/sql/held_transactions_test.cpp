/*
 * Checks write transactions that stay open across several "batch" calls on a real SQLite file.
 * Parts share an id and are numbered from zero; the first opens the transaction, the last commits
 * it, and in between other connections see the old data and other writers wait. The fixture goes
 * through SqlService, as a caller would, to cover commit, waiting, interruption and refused
 * starts. Two tests go below it: one gives HeldTransactions a short idle limit and waits for the
 * rollback, the other reads a part's id straight from the raw arguments.
 */
#include "sql/held_transactions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/command_error.h"
#include "fakes/fake_app.h"
#include "sql/sql_service.h"

namespace pelmora {
namespace {

using testing::TempDir;

const Json kDb = "sqlite:pelmora.db";

// `id` is the table's primary key, so inserting one that is already there is how a test makes a
// part fail.
Json insert(const std::string& id) { return {{"query", "INSERT INTO box VALUES (?)"}, {"values", {id}}}; }

// Public: the table of interruptions below reaches into it.
class HeldTransactionTest : public ::testing::Test {
 public:
  HeldTransactionTest() : config(dir.path() / "config") { open(); }
  // Also used to reopen in the middle of a test. The new service is built before the old one is
  // released, so both may exist for a moment, and IF NOT EXISTS keeps the rows already in the
  // file.
  void open() {
    sql = std::make_unique<SqlService>(config);
    sql->call("load", {{"db", kDb}});
    sql->call("execute", {{"db", kDb}, {"query", "CREATE TABLE IF NOT EXISTS box (id TEXT PRIMARY KEY)"}});
  }
  Json part(const std::string& id, int part, bool last, Json statements) {
    return sql->call("batch", {{"db", kDb},
                               {"statements", std::move(statements)},
                               {"transaction", {{"id", id}, {"part", part}, {"last", last}}}});
  }
  // Gives back the refusal's text so a test can compare it. A part that unexpectedly succeeds
  // yields "(no failure)", which matches no expected message; exceptions of other types go through
  // and fail the test.
  std::string failed_part(const std::string& id, int number, bool last, Json statements) {
    try {
      part(id, number, last, std::move(statements));
    } catch (const Failure& e) {
      return e.what();
    }
    return "(no failure)";
  }
  // What another connection sees: only what was committed.
  Json ids() {
    Json out = Json::array();
    for (const Json& row : sql->call("select", {{"db", kDb}, {"query", "SELECT id FROM box ORDER BY id"}}))
      out.push_back(row["id"]);
    return out;
  }

  // Members are destroyed in reverse order, so the service closes its database before the
  // temporary directory is removed.
  TempDir dir;
  std::filesystem::path config;
  std::unique_ptr<SqlService> sql;
};

TEST_F(HeldTransactionTest, PartsCommitTogetherAtTheLast) {
  // One result for each statement of the part, though nothing is committed yet.
  EXPECT_EQ(part("t1", 0, false, {insert("a"), insert("b")}).size(), 2u);
  EXPECT_EQ(ids(), Json::array()) << "nothing shows before the last part";
  part("t1", 1, false, {insert("c")});
  EXPECT_EQ(ids(), Json::array());
  part("t1", 2, true, {insert("d")});
  EXPECT_EQ(ids(), Json::array({"a", "b", "c", "d"}));
  EXPECT_EQ(sql->held_transactions().count(), 0u);
  // The write lock went with the commit.
  sql->call("execute", {{"db", kDb}, {"query", "INSERT INTO box VALUES ('e')"}});
  EXPECT_EQ(ids().size(), 5u);
}

// Another window's write during a save in parts waits for it past the usual busy timeout
// instead of failing: a write that gave up would be a change lost.
TEST_F(HeldTransactionTest, AnotherWriteWaitsForTheSaveInParts) {
  part("t1", 0, false, {insert("a")});
  // Written only by the thread and read after join(), so it needs no lock.
  std::string failure;
  std::thread writer([&] {
    try {
      sql->call("execute", {{"db", kDb}, {"query", "INSERT INTO box VALUES ('w')"}});
    } catch (const Failure& e) {
      failure = e.what();
    }
  });
  // Holds the write lock 700 ms longer than the usual busy timeout. A writer with only that
  // timeout would have given up by now, and `failure` would hold its message.
  std::this_thread::sleep_for(std::chrono::milliseconds(sql::kBusyTimeoutMs + 700));
  part("t1", 1, true, {insert("b")});
  writer.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ids(), Json::array({"a", "b", "w"}));
}

// In each case part 0 has already written "x" when the interruption comes. Whatever it is, "x"
// must vanish, "old" must remain and the write lock must be free.
TEST_F(HeldTransactionTest, AnyWayAPartialSaveEndsLeavesThePreviousData) {
  struct Case {
    const char* name;
    std::function<void(HeldTransactionTest&)> interrupt;
    // False where the interruption closed the database or ended the service: there is nothing left
    // to refuse the next part, so the test opens it again before looking at the rows.
    bool service_stays;
  };
  const Case cases[] = {
      {"a failing part",
       [](HeldTransactionTest& t) {
         // "y" goes in, then "old" meets the row already there. The failure undoes the whole
         // transaction, "x" from part 0 included, and not just this part.
         EXPECT_EQ(t.failed_part("t", 1, false, {insert("y"), insert("old")}), "UNIQUE constraint failed: box.id");
       },
       true},
      {"an explicit rollback",
       [](HeldTransactionTest& t) {
         EXPECT_EQ(t.sql->call("batch", {{"db", kDb},
                                         {"statements", Json::array()},
                                         {"transaction", {{"id", "t"}, {"rollback", true}}}}),
                   Json::array());
       },
       true},
      {"a part out of order",
       [](HeldTransactionTest& t) {
         // After part 0 the next must be 1. Getting 2 is refused and also ends the transaction,
         // since a save with a hole in it must not be committed, even though this part says it is
         // the last.
         EXPECT_EQ(t.failed_part("t", 2, true, {insert("y")}), "la transacción t esperaba otra parte");
       },
       true},
      {"the database closed",
       [](HeldTransactionTest& t) {
         t.sql->call("close", {{"db", kDb}});
       },
       false},
      {"the service ended", [](HeldTransactionTest& t) { t.sql.reset(); }, false},
  };
  for (const Case& c : cases) {
    // The round before may have left the database closed or `sql` null.
    open();
    sql->call("execute", {{"db", kDb}, {"query", "DELETE FROM box; INSERT INTO box VALUES ('old')"}});
    part("t", 0, false, {insert("x")});
    c.interrupt(*this);
    // Nothing stays open: the rest of the save is refused, and other writes go on.
    if (c.service_stays)
      EXPECT_EQ(failed_part("t", 1, true, {insert("z")}), "la transacción t no está abierta") << c.name;
    else open();
    EXPECT_EQ(ids(), Json::array({"old"})) << c.name;
    // This write would be stuck if the interrupted transaction still held the lock.
    sql->call("execute", {{"db", kDb}, {"query", "INSERT INTO box VALUES ('next')"}});
    EXPECT_EQ(ids(), Json::array({"next", "old"})) << c.name;
  }
}

// A second part 0 under an open id is refused without touching the open transaction, unlike a part
// out of order, which ends it. An unknown id can only start at part 0, and a missing id or a
// negative part is refused as well.
TEST_F(HeldTransactionTest, RefusesABadOrRepeatedStart) {
  part("t", 0, false, {insert("a")});
  EXPECT_EQ(failed_part("t", 0, true, {insert("b")}), "la transacción t ya está abierta");
  EXPECT_EQ(failed_part("nobody", 3, true, {insert("b")}), "la transacción nobody no está abierta");
  EXPECT_THROW(sql->call("batch", {{"db", kDb}, {"statements", {insert("b")}}, {"transaction", {{"part", 0}}}}),
               Failure);
  EXPECT_THROW(
      sql->call("batch", {{"db", kDb}, {"statements", {insert("b")}}, {"transaction", {{"id", "u"}, {"part", -1}}}}),
      Failure);
  // The first transaction was left alone and still commits.
  part("t", 1, true, {insert("c")});
  EXPECT_EQ(ids(), Json::array({"a", "c"}));
}

TEST(HeldTransactions, OneLeftWithoutItsNextPartIsRolledBack) {
  TempDir dir;
  sql::Pool pool(dir.path() / "held.db");
  {
    auto lease = pool.acquire();
    sqlite3_exec(lease.handle(), "CREATE TABLE t (n)", nullptr, nullptr, nullptr);
  }
  // An idle limit of 50 ms. It is declared after the pool, so it goes first, while the pool its
  // leases come from still exists.
  sql::HeldTransactions held(std::chrono::milliseconds(50));
  {
    auto lease = pool.acquire();
    // BEGIN IMMEDIATE takes the write lock at once, so the lease handed over below holds both the
    // lock and an uncommitted row.
    ASSERT_EQ(sqlite3_exec(lease.handle(), "BEGIN IMMEDIATE; INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The lease moves into `held`, which keeps the connection out of the pool; 1 is the part it
    // expects next.
    held.hold("idle", std::move(lease), 1);
  }
  EXPECT_EQ(held.count(), 1u);
  // Polls for at most 200 times 10 ms, two seconds, and stops as soon as the rollback is seen, so
  // a slow machine does not fail the test and a fast one does not wait.
  for (int i = 0; i < 200 && held.count() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(held.count(), 0u);
  EXPECT_THROW(held.take("idle", 1), std::exception);
  // The lock is free and the row never was.
  auto lease = pool.acquire();
  EXPECT_EQ(
      sqlite3_exec(lease.handle(), "BEGIN IMMEDIATE; INSERT INTO t VALUES (2); COMMIT", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  // group_concat puts all rows in one string: "2" alone shows that row 1 was rolled back; had it
  // survived, the string would hold both numbers.
  sqlite3_prepare_v2(lease.handle(), "SELECT group_concat(n) FROM t", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(count, 0)), "2");
  sqlite3_finalize(count);
}

TEST(HeldTransactions, TellsTheArgumentsOfAPartFromAnyOther) {
  struct Case {
    std::string_view args;
    std::optional<std::string> id;
    bool ends;
  };
  const Case cases[] = {
      {R"j({"db":"sqlite:pelmora.db","statements":[],"transaction":{"id":"t","part":0,"last":false}})j", "t", false},
      {R"j({"statements":[],"transaction":{"part":3,"last":true,"id":"t\u00e9"}})j", "t\xc3\xa9", true},
      {R"j({"transaction":{"id":"t","rollback":true},"statements":[]})j", "t", true},
      {R"j({"statements":[{"query":"INSERT INTO t VALUES (?)","values":["\"transaction\":{}"]}]})j", std::nullopt,
       false},
      {R"j({"statements":[],"transaction":null})j", std::nullopt, false},
      {R"j({"statements":[{"transaction":{"id":"t"}}]})j", std::nullopt, false},
      {R"j(["transaction"])j", std::nullopt, false},
      {R"j({"transaction":)j", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto name = sql::transaction_part_of(c.args);
    // Fatal, because the lines below read both optionals.
    ASSERT_EQ(name.has_value(), c.id.has_value()) << c.args;
    if (!name) continue;
    EXPECT_EQ(name->id, *c.id) << c.args;
    EXPECT_EQ(name->ends, c.ends) << c.args;
  }
}

}  // namespace
}  // namespace pelmora
