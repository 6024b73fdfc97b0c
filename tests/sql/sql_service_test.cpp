/*
 * Runs the SQL service through its verbs against a real SQLite file in a temporary folder, and
 * checks the connection pool beneath it. The fixture opens the database first, because the other
 * verbs refuse one that is not open; exec, select and failure then wrap call with Json arguments.
 * Tests that care about the exact bytes of a request or an answer use call_text instead. Errors
 * are mostly compared by their message, which makes those texts part of the contract. The pool
 * tests hold leases themselves, so the moment each lease is returned decides what they see.
 */
#include "sql/sql_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "app/command_error.h"
#include "fakes/fake_app.h"
#include "sql/sql_error.h"
#include "sql/statement.h"

namespace pelmora {
namespace {

using testing::TempDir;

// Kept as Json so that it can be placed in arguments and compared with answers directly.
const Json kDb = "sqlite:pelmora.db";

// gtest builds a new fixture for each test, so each one starts with its own folder and an empty
// database.
class SqlServiceTest : public ::testing::Test {
 protected:
  // The fixture makes neither of the two folder levels itself; it only names the path and then
  // loads.
  SqlServiceTest() : config(dir.path() / "config" / "app.pelmora.desktop"), sql(config) {
    sql.call("load", {{"db", kDb}});
  }
  // Braced values become a JSON list, so {1} is sent as [1]. The answer is the object with
  // rowsAffected and lastInsertId.
  Json exec(const std::string& query, Json values = Json::array()) {
    return sql.call("execute", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  Json select(const std::string& query, Json values = Json::array()) {
    return sql.call("select", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  // Returns the message of the failure, or a fixed marker when the call went through, so a test
  // can compare one string in both cases. Only Failure is caught: another kind of exception leaves
  // the helper and fails the test.
  std::string failure(const std::string& verb, const Json& args) {
    try {
      sql.call(verb, args);
    } catch (const Failure& e) {
      return e.what();
    }
    return "(no failure)";
  }

  // The order of these three matters. Members are built from top to bottom, so config can use dir
  // and sql can use config; they are destroyed in reverse, so the service goes before its folder.
  TempDir dir;
  std::filesystem::path config;
  SqlService sql;
};

// Keeps just the nine permission bits. If stat fails, the zeroed struct yields 0, which matches
// neither mode expected below.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST_F(SqlServiceTest, LoadCreatesAPrivateFileInAPrivateFolder) {
  EXPECT_EQ(sql.call("load", {{"db", kDb}}), kDb);  // a second load is harmless
  EXPECT_EQ(mode_of(config), 0700u);
  EXPECT_EQ(mode_of(config / "pelmora.db"), 0600u);
  // The writes come before the last check so that the write-ahead log exists by then; it holds the
  // same data as the database and needs the same mode.
  exec("CREATE TABLE t (x)");
  exec("INSERT INTO t VALUES (1)");
  EXPECT_EQ(mode_of(config / "pelmora.db-wal"), 0600u);
}

TEST_F(SqlServiceTest, AcceptsOnlyTheOneDatabase) {
  // The name is matched whole: another folder, a missing prefix, an added option and the in-memory
  // form are all turned down.
  for (const char* other : {"sqlite:other.db", "sqlite:../pelmora.db", "sqlite:/tmp/pelmora.db", "pelmora.db",
                            "sqlite:pelmora.db?mode=memory", "sqlite::memory:"}) {
    EXPECT_EQ(failure("load", {{"db", other}}), std::string("base de datos no admitida: ") + other);
    // The fixture already has the right database open, so this shows that select checks the name
    // too and does not fall back on the open one.
    EXPECT_EQ(failure("select", {{"db", other}, {"query", "SELECT 1"}, {"values", Json::array()}}),
              std::string("base de datos no admitida: ") + other);
  }
  EXPECT_EQ(failure("load", Json::object()), "falta el texto db");
  EXPECT_EQ(failure("drop", {{"db", kDb}}), "operación desconocida: sql:drop");
}

TEST_F(SqlServiceTest, RowsAreObjectsKeyedByColumnWithTypedValues) {
  exec("CREATE TABLE m (id INTEGER PRIMARY KEY, subject TEXT, score REAL, raw BLOB, gone TEXT)");
  const Json r =
      exec("INSERT INTO m (subject, score, raw, gone) VALUES (?, ?, ?, ?)", {"Hola ñ", 2.5, nullptr, nullptr});
  EXPECT_EQ(r, (Json{{"rowsAffected", 1}, {"lastInsertId", 1}}));
  // The blob is written as an SQL literal because JSON has no bytes: a bound list would be stored
  // as its JSON text.
  exec("UPDATE m SET raw = x'00ff10' WHERE id = 1");
  const Json rows = select("SELECT id, subject, score, raw, gone, 7 AS seven FROM m");
  ASSERT_EQ(rows.size(), 1u);
  // A column with NULL keeps its key with a null value, a blob comes as a list of byte values, and
  // an expression is keyed by its alias.
  EXPECT_EQ(rows[0], (Json{{"id", 1},
                           {"subject", "Hola ñ"},
                           {"score", 2.5},
                           {"raw", Json::array({0, 255, 16})},
                           {"gone", nullptr},
                           {"seven", 7}}));
  // No rows gives an empty list, not null.
  EXPECT_EQ(select("SELECT * FROM m WHERE id = 99"), Json::array());
}

TEST_F(SqlServiceTest, RowsAsListsOfValuesWhenAskedFor) {
  exec("CREATE TABLE m (id INTEGER PRIMARY KEY, subject TEXT, score REAL, raw BLOB)");
  exec("INSERT INTO m (subject, score, raw) VALUES (?, ?, x'00ff'), ('b', NULL, NULL)", {"Hola \"ñ\"", 2.5});
  // Passes the flag as any Json value, so the same query can be tried with values that are not
  // booleans.
  const auto rows = [&](const Json& arrays) {
    return sql.call("select", {{"db", kDb},
                               {"query", "SELECT id, subject, score, raw FROM m WHERE id <= ?"},
                               {"values", {9}},
                               {"arrays", arrays}});
  };
  // The rows carry no column names, so the order of the SELECT list is what gives each position
  // its meaning.
  const Json lists = Json::array(
      {Json::array({1, "Hola \"ñ\"", 2.5, Json::array({0, 255})}), Json::array({2, "b", nullptr, nullptr})});
  EXPECT_EQ(rows(true), lists);
  // Anything but true keeps the records.
  for (const Json& other : {Json(false), Json("true"), Json(1), Json(nullptr)}) {
    // The string "true" and the number 1 do not count as true. Row 1 is the one with NULLs, so the
    // records are seen to keep those keys.
    EXPECT_EQ(rows(other)[1], (Json{{"id", 2}, {"subject", "b"}, {"score", nullptr}, {"raw", nullptr}}))
        << other.dump();
  }
  // An empty result looks the same in both forms; values may be left out when the query has no
  // parameters.
  EXPECT_EQ(sql.call("select", {{"db", kDb}, {"query", "SELECT id FROM m WHERE id > 9"}, {"arrays", true}}),
            Json::array());
}

TEST_F(SqlServiceTest, ColumnsAskedForAsObjectsCarryWellFormedObjectsAsThey) {
  // payload has no declared type on purpose: without an affinity the 5 stays an integer and is
  // answered as 5, where a TEXT column would turn it into a string.
  exec("CREATE TABLE j (id INTEGER PRIMARY KEY, payload, other TEXT)");
  // Well-formed but 70 levels deep, and one more inside the object below: too deep to be carried
  // as an object, so it must come back as a string.
  const std::string deep = std::string(70, '[') + std::string(70, ']');
  // Stored value of `payload` -> its text in the answer.
  const std::vector<std::pair<Json, std::string>> cases = {
      {R"({"a":[1,{"b":"ñ"}],"c":null})", R"({"a":[1,{"b":"ñ"}],"c":null})"},
      {R"( {"a": "x\"y"} )", R"( {"a": "x\"y"} )"},
      {"{}", "{}"},
      {"[1,2]", R"("[1,2]")"},
      {R"("text")", R"("\"text\"")"},
      {R"({"a":1} {"b":2})", R"("{\"a\":1} {\"b\":2}")"},
      {R"({"a":1)", R"("{\"a\":1")"},
      {"{\"a\":\"\x01\"}", R"("{\"a\":\"\u0001\"}")"},
      {R"({"a":01})", R"("{\"a\":01}")"},
      {"{\"a\":" + deep + "}", "\"{\\\"a\\\":" + deep + "}\""},
      {"", R"("")"},
      {5, "5"},
      {nullptr, "null"},
  };
  // The other column holds {} in each row but is not named in objects, so it must stay the string
  // "{}" however payload is answered.
  for (const auto& [stored, _] : cases) exec("INSERT INTO j (payload, other) VALUES (?, '{}')", {stored});
  // The extra members are pasted in before the closing brace and so start with a comma. Going
  // through call_text keeps the answer unparsed, which lets the test see that objects are copied
  // with their blanks intact. ORDER BY id keeps the rows in step with cases.
  const auto answer = [&](const std::string& extra) {
    return sql.call_text(
        "select", R"({"db":"sqlite:pelmora.db","query":"SELECT payload, other FROM j ORDER BY id")" + extra + "}");
  };
  std::string lists = "[";
  std::string records = "[";
  for (const auto& [_, text] : cases) {
    // The string starts as "[", so a size above 1 means a row is already there and a comma is due.
    lists += (lists.size() > 1 ? "," : "") + std::string("[") + text + R"(,"{}"])";
    records += (records.size() > 1 ? "," : "") + std::string(R"({"payload":)") + text + R"(,"other":"{}"})";
  }
  EXPECT_EQ(answer(R"(,"arrays":true,"objects":["payload"])"), lists + "]");
  EXPECT_EQ(answer(R"(,"objects":["payload"])"), records + "]");
  // Not asked for: every text stays a string.
  EXPECT_EQ(Json::parse(answer(R"(,"arrays":true)"))[0][0], R"({"a":[1,{"b":"ñ"}],"c":null})");
  // A null objects list has the same effect as leaving it out.
  EXPECT_EQ(Json::parse(answer(R"(,"arrays":true,"objects":null)"))[0][0], R"({"a":[1,{"b":"ñ"}],"c":null})");
  // Text that is not UTF-8 is never copied through: it comes back repaired, as a string.
  exec("DELETE FROM j");
  exec("INSERT INTO j (payload) VALUES (CAST(x'7b2261223a22ff227d' AS TEXT))");
  EXPECT_EQ(Json::parse(answer(R"(,"arrays":true,"objects":["payload"])"))[0][0], "{\"a\":\"\xEF\xBF\xBD\"}");
  // objects has to be a list of strings: a bare string, a list with a number and an object are
  // each refused. The wording of the refusal is left open.
  for (const std::string bad : {R"("payload")", "[1]", "{}"}) {
    EXPECT_NE(failure("select", Json::parse(R"({"db":"sqlite:pelmora.db","query":"SELECT 1","objects":)" + bad + "}")),
              "(no failure)")
        << bad;
  }
}

TEST_F(SqlServiceTest, VersionMovesWithEveryCallThatMayHaveWritten) {
  const auto version = [&] { return sql.call("version", {{"db", kDb}}).get<uint64_t>(); };
  exec("CREATE TABLE v (n INTEGER)");
  uint64_t last = version();
  // Tells whether the version changed since the last look and then makes the present one the new
  // baseline, so each check below covers just the call before it.
  const auto moved = [&] {
    const uint64_t now = version();
    const bool changed = now != last;
    last = now;
    return changed;
  };
  // The query also shows that asking for the version does not itself move it.
  select("SELECT count(*) FROM v");
  EXPECT_FALSE(moved()) << "a read";
  exec("INSERT INTO v VALUES (1)");
  EXPECT_TRUE(moved()) << "an execute";
  sql.call("batch",
           {{"db", kDb}, {"statements", Json::array({{{"query", "UPDATE v SET n = 2"}, {"values", Json::array()}}})}});
  EXPECT_TRUE(moved()) << "a batch";
  // The first insert works and the second names a missing table, so the batch is undone. The
  // version moves all the same: it promises that a write may have happened, not that the data
  // differs.
  EXPECT_THROW(
      sql.call("batch", {{"db", kDb},
                         {"statements", Json::array({{{"query", "INSERT INTO v VALUES (3)"}, {"values", Json::array()}},
                                                     {{"query", "INSERT INTO nowhere VALUES (1)"}}})}}),
      std::exception);
  EXPECT_TRUE(moved()) << "a failed batch";
  // INSERT with RETURNING answers rows and so can come in through select; going by the verb alone
  // would miss this write.
  select("INSERT INTO v VALUES (4) RETURNING n");
  EXPECT_TRUE(moved()) << "a select that wrote";
  select("SELECT n FROM v");
  EXPECT_FALSE(moved()) << "another read";
  // version checks the database name like the other verbs.
  EXPECT_THROW(sql.call("version", {{"db", "sqlite:other.db"}}), std::exception);
}

TEST_F(SqlServiceTest, BindsPositionalAndNumberedParameters) {
  exec("CREATE TABLE p (a, b, c)");
  // The boolean is bound as the integer 1, as the first row read back below shows.
  exec("INSERT INTO p VALUES ($1, $2, $3)", {1, "two", true});
  // Numbers pick values by position, counted from 1: ?3, ?1, ?2 with x, y, z stores z, x, y.
  exec("INSERT INTO p VALUES (?3, ?1, ?2)", {"x", "y", "z"});
  // A number may be repeated: $2, $1, $2 with 10 and 20 stores 20, 10, 20.
  exec("INSERT INTO p VALUES ($2, $1, $2)", {10, 20});
  // Lists and objects are bound as their compact JSON text, so [1, 2] is stored as the string
  // "[1,2]".
  exec("INSERT INTO p VALUES (?, ?, ?)", {nullptr, Json::array({1, 2}), Json{{"k", "v"}}});
  const Json rows = select("SELECT a, b, c FROM p WHERE rowid <= $1 ORDER BY rowid", {4});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (Json{{"a", 1}, {"b", "two"}, {"c", 1}}));
  EXPECT_EQ(rows[1], (Json{{"a", "z"}, {"b", "x"}, {"c", "y"}}));
  EXPECT_EQ(rows[2], (Json{{"a", 20}, {"b", 10}, {"c", 20}}));
  EXPECT_EQ(rows[3], (Json{{"a", nullptr}, {"b", "[1,2]"}, {"c", "{\"k\":\"v\"}"}}));
  // Values are bound, never spliced into the text.
  exec("INSERT INTO p VALUES (?, 0, 0)", {"'); DROP TABLE p; --"});
  // Five rows: the four above plus the hostile-looking text, which was stored as an ordinary
  // value.
  EXPECT_EQ(select("SELECT count(*) AS n FROM p")[0]["n"], 5);

  // Too few values is an error, where SQLite alone would treat an unbound parameter as NULL and
  // insert the row.
  EXPECT_EQ(failure("execute", {{"db", kDb}, {"query", "INSERT INTO p VALUES (?, ?, ?)"}, {"values", {1}}}),
            "falta el valor del parámetro ?: se dieron 1 valores");
  // Named parameters are refused even though a value was sent, since a list gives no way to match
  // it to a name.
  EXPECT_EQ(failure("execute", {{"db", kDb}, {"query", "INSERT INTO p VALUES (:a, 1, 1)"}, {"values", {1}}}),
            "parámetro no admitido: :a (se usan ?, ?N o $N)");
}

TEST_F(SqlServiceTest, FailuresCarrySqliteText) {
  // SQLite's own message is passed on with nothing added before or after it.
  EXPECT_EQ(failure("select", {{"db", kDb}, {"query", "SELECT * FROM nowhere"}, {"values", Json::array()}}),
            "no such table: nowhere");
  EXPECT_EQ(failure("execute", {{"db", kDb}, {"query", "SELEC 1"}, {"values", Json::array()}}),
            "near \"SELEC\": syntax error");
}

TEST_F(SqlServiceTest, ExecuteRunsEveryStatementOfAScript) {
  // The count is the sum over the script: 0 for the CREATE and 1 for each INSERT. The comment
  // after the last semicolon holds no statement and must be passed over without an error.
  const Json r = exec("CREATE TABLE s (x); INSERT INTO s VALUES (1); INSERT INTO s VALUES (2);\n-- done\n");
  EXPECT_EQ(r["rowsAffected"], 2);
  EXPECT_EQ(select("SELECT count(*) AS n FROM s")[0]["n"], 2);
  // SQLite's change counter keeps the number from the last INSERT, UPDATE or DELETE, so reading it
  // straight after DDL would repeat an old count.
  EXPECT_EQ(exec("CREATE INDEX s_x ON s (x)")["rowsAffected"], 0);  // no stale count after DDL
}

TEST_F(SqlServiceTest, BatchIsAllOrNothing) {
  exec("CREATE TABLE box (id TEXT PRIMARY KEY)");
  exec("CREATE TABLE msg (id TEXT PRIMARY KEY, box TEXT NOT NULL REFERENCES box(id))");
  // The answer has one entry per statement, in order. Both ids are 1 because each table numbers
  // its rows separately, text key or not.
  const Json ok = sql.call("batch", {{"db", kDb},
                                     {"statements",
                                      {{{"query", "INSERT INTO box VALUES (?)"}, {"values", {"inbox"}}},
                                       {{"query", "INSERT INTO msg VALUES ($1, $2)"}, {"values", {"m1", "inbox"}}}}}});
  EXPECT_EQ(ok,
            (Json::array({{{"rowsAffected", 1}, {"lastInsertId", 1}}, {{"rowsAffected", 1}, {"lastInsertId", 1}}})));

  // The second statement breaks the foreign key: the first must not stay.
  EXPECT_EQ(failure("batch", {{"db", kDb},
                              {"statements",
                               {{{"query", "INSERT INTO box VALUES (?)"}, {"values", {"archive"}}},
                                {{"query", "INSERT INTO msg VALUES (?, ?)"}, {"values", {"m2", "nowhere"}}}}}}),
            "FOREIGN KEY constraint failed");
  // archive was valid on its own and had been inserted, so its absence proves the rollback.
  EXPECT_EQ(select("SELECT id FROM box ORDER BY id"), Json::array({{{"id", "inbox"}}}));
  EXPECT_EQ(select("SELECT id FROM msg"), Json::array({{{"id", "m1"}}}));

  // A statement may not end the batch's transaction early.
  EXPECT_EQ(failure("batch", {{"db", kDb},
                              {"statements",
                               {{{"query", "INSERT INTO box VALUES ('sent')"}},
                                {{"query", "COMMIT"}},
                                {{"query", "INSERT INTO box VALUES ('late')"}}}}}),
            "not authorized");
  // Still just inbox. Had COMMIT been let through, sent would have been kept for good, whatever
  // happened to the rest of the batch.
  EXPECT_EQ(select("SELECT count(*) AS n FROM box")[0]["n"], 1);
  // The connection is usable afterwards, transactions included.
  exec("BEGIN; INSERT INTO box VALUES ('drafts'); COMMIT;");
  // inbox and drafts. The ban on transaction statements holds for a batch alone, so a script sent
  // to execute may open and commit its own.
  EXPECT_EQ(select("SELECT count(*) AS n FROM box")[0]["n"], 2);
}

TEST_F(SqlServiceTest, AttachAndExtensionsAreRefused) {
  // The target lies inside the temporary folder, so a database created by mistake shows up in the
  // last check and is not left elsewhere.
  const std::string other = (dir.path() / "other.db").string();
  // The wording depends on where the refusal falls: a statement is refused as such, a function is
  // refused by name, and VACUUM INTO is stopped by the ATTACH that SQLite issues itself, which
  // gives the general text.
  const std::pair<std::string, std::string> refused[] = {
      {"ATTACH DATABASE '" + other + "' AS o", "not authorized"},
      {"DETACH DATABASE main", "not authorized"},
      {"SELECT load_extension('/usr/lib/x86_64-linux-gnu/libsqlite3.so.0')",
       "not authorized to use function: load_extension"},
      {"VACUUM INTO '" + other + "'", "authorization denied"},  // it attaches the target
  };
  for (const auto& [query, text] : refused) {
    EXPECT_EQ(failure("execute", {{"db", kDb}, {"query", query}, {"values", Json::array()}}), text) << query;
  }
  // An error message alone would not show that the file was never made, so the disk is checked as
  // well.
  EXPECT_FALSE(std::filesystem::exists(other));
}

// fts3_tokenizer answers a native address and installs a tokenizer at an address it is
// given: refused by name in any case, and by every pooled connection's set-up.
TEST_F(SqlServiceTest, TokenizerAddressesAndSchemaWritesAreRefused) {
  // The second of each pair is the name as the query spells it, since the message echoes that
  // spelling. The last query hides the call inside another function.
  const std::pair<std::string, std::string> refused[] = {
      {"SELECT fts3_tokenizer('simple') AS a", "fts3_tokenizer"},
      {"SELECT FTS3_Tokenizer('x', x'0000000000000000')", "FTS3_Tokenizer"},
      {"SELECT quote(fts3_tokenizer('x', zeroblob(8)))", "fts3_tokenizer"},
  };
  for (const auto& [query, name] : refused) {
    EXPECT_EQ(failure("execute", {{"db", kDb}, {"query", query}, {"values", Json::array()}}),
              "not authorized to use function: " + name)
        << query;
  }
  // The same refusal holds for select and when the arguments come as bound parameters.
  EXPECT_EQ(failure("select", {{"db", kDb}, {"query", "SELECT fts3_tokenizer(?, ?) AS a"}, {"values", {"x", "y"}}}),
            "not authorized to use function: fts3_tokenizer");
  // Full-text tables still work with their built-in tokenizers.
  exec("CREATE VIRTUAL TABLE f3 USING fts4(body, tokenize=unicode61)");
  exec("INSERT INTO f3 VALUES (?)", {"acción pendiente"});
  // The unicode61 tokenizer drops accents, so accion finds acción.
  EXPECT_EQ(select("SELECT count(*) AS n FROM f3 WHERE f3 MATCH ?", {"accion"})[0]["n"], 1);

  // The schema cannot be written behind SQLite's back.
  exec("CREATE TABLE t (a)");
  // Which of the two statements fails, and with what text, is left open; what counts is that the
  // script does not succeed and that the stored schema reads the same afterwards.
  EXPECT_NE(
      failure("execute", {{"db", kDb},
                          {"query", "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x' WHERE name = 't'"},
                          {"values", Json::array()}}),
      "(no failure)");
  EXPECT_EQ(select("SELECT sql FROM sqlite_schema WHERE name = 't'")[0]["sql"], "CREATE TABLE t (a)");

  auto pool = sql.pool();
  ASSERT_TRUE(pool);
  // The name before :: is looked up among namespaces and types, so this finds the namespace even
  // though the fixture has a member called sql.
  std::vector<sql::Lease> leases;
  // All leases are held together, so that no connection is handed out twice and each one gets
  // inspected.
  for (std::size_t i = 0; i < sql::kMaxConnections; ++i) leases.push_back(pool->acquire());
  for (auto& lease : leases) {
    int tokenizer = -1, defensive = -1;
    // Passing -1 asks for the present setting without changing it. The variables start at -1 so
    // that a failed call cannot pass for either expected value.
    sqlite3_db_config(lease.handle(), SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &tokenizer);
    sqlite3_db_config(lease.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(tokenizer, 0);
    EXPECT_EQ(defensive, 1);
  }
}

TEST_F(SqlServiceTest, FullTextSearchAndJsonAreAvailable) {
  // FTS5 is a build option of SQLite, so this also checks the library the service is linked with.
  exec("CREATE VIRTUAL TABLE f USING fts5(body)");
  exec("INSERT INTO f VALUES (?), (?)", {"reunión del lunes", "factura pendiente"});
  EXPECT_EQ(select("SELECT body FROM f WHERE f MATCH ?", {"factura"}), Json::array({{{"body", "factura pendiente"}}}));
  // JSON paths count from 0, so $.a[1] is the second element, 2.
  EXPECT_EQ(select("SELECT json_extract(?, '$.a[1]') AS v", {"{\"a\":[1,2]}"})[0]["v"], 2);
}

TEST_F(SqlServiceTest, EveryPooledConnectionIsSetUpTheSameWay) {
  auto pool = sql.pool();
  ASSERT_TRUE(pool);
  std::vector<sql::Lease> leases;
  for (std::size_t i = 0; i < sql::kMaxConnections; ++i) {
    // try_acquire does not wait, so a pool smaller than its limit fails here at once instead of
    // hanging the test.
    auto lease = pool->try_acquire();
    ASSERT_TRUE(lease) << i;
    leases.push_back(std::move(*lease));
  }
  EXPECT_FALSE(pool->try_acquire());  // at most ten
  EXPECT_EQ(pool->open_connections(), sql::kMaxConnections);
  for (auto& lease : leases) {
    // Foreign keys are a setting of the connection, not of the file, so one connection without it
    // would let bad references in whenever it happened to be leased.
    EXPECT_EQ(sql::select(lease.handle(), "PRAGMA foreign_keys"), Json::array({{{"foreign_keys", 1}}}));
    EXPECT_EQ(sql::select(lease.handle(), "PRAGMA journal_mode"), Json::array({{{"journal_mode", "wal"}}}));
  }
  // Each waits for the write lock another holds instead of failing at once.
  for (std::size_t i = 1; i < leases.size(); ++i) {
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write and leave nothing to contend for.
    ASSERT_EQ(sqlite3_exec(leases[0].handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sqlite3_exec(leases[0].handle(), "COMMIT", nullptr, nullptr, nullptr);
    });
    // The lock is still held for about 100 ms at this point, so success means that the connection
    // waited. Without a busy timeout it would get SQLITE_BUSY straight away.
    EXPECT_EQ(sqlite3_exec(leases[i].handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << i;
    // The join comes before the next round because the thread is using the first connection until
    // then. The COMMIT after it frees the lock that this round's connection took.
    holder.join();
    sqlite3_exec(leases[i].handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
  // A caller waiting for a connection gets one as soon as one comes back.
  std::thread waiter([&] { EXPECT_EQ(select("SELECT 1 AS one"), Json::array({{{"one", 1}}})); });
  // All connections are leased, so the waiter cannot finish until this one goes back; joining
  // before the return would block for good.
  leases.pop_back();
  waiter.join();
}

TEST_F(SqlServiceTest, ManyThreadsShareTheService) {
  exec("CREATE TABLE c (n INTEGER)");
  std::vector<std::thread> threads;
  // Sixteen threads are more than the pool has connections, so some must wait for a lease while
  // others also compete for the write lock.
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) exec("INSERT INTO c VALUES (?)", {t * 100 + i});
    });
  }
  for (auto& t : threads) t.join();
  // 16 threads with 20 inserts each make 320; a smaller number would mean a lost write.
  EXPECT_EQ(select("SELECT count(*) AS n FROM c")[0]["n"], 320);
}

TEST(SqlPool, CloseWaitsForLeasedConnectionsToComeBack) {
  TempDir dir;
  // The second argument is the limit on connections, here one to keep and one to give back.
  sql::Pool pool(dir.path() / "p.db", 2);
  {
    // held stays leased while idle is taken, which forces a second connection to be opened; idle
    // then returns to the pool at the end of its own block.
    auto held = pool.acquire();
    { auto idle = pool.acquire(); }
    EXPECT_EQ(pool.open_connections(), 2u);
    // Does not block on the leased connection: that one stays usable until its lease ends.
    pool.close_all();
    EXPECT_EQ(pool.open_connections(), 1u);  // the idle one is closed now
    EXPECT_EQ(sql::select(held.handle(), "SELECT 1 AS one"), Json::array({{{"one", 1}}}));
  }
  EXPECT_EQ(pool.open_connections(), 0u);  // the leased one is closed when it returns
  // close_all does not retire the pool; a later acquire opens a new connection.
  auto fresh = pool.acquire();
  EXPECT_EQ(pool.open_connections(), 1u);
}

TEST_F(SqlServiceTest, CloseThenLoadAgain) {
  exec("CREATE TABLE k (x)");
  EXPECT_EQ(sql.call("close", {{"db", kDb}}), true);
  // A closed database is not reopened by use; it takes another load.
  EXPECT_EQ(failure("select", {{"db", kDb}, {"query", "SELECT 1"}, {"values", Json::array()}}),
            "la base de datos sqlite:pelmora.db no está abierta");
  sql.call("load", {{"db", kDb}});
  // The table made before the close is still there, so load opens the existing file and does not
  // start a new one.
  EXPECT_EQ(select("SELECT name FROM sqlite_master WHERE type = 'table'"), Json::array({{{"name", "k"}}}));
}

TEST_F(SqlServiceTest, ArgumentsAreReadAsTextInAnyOrder) {
  exec("CREATE TABLE t (a, b)");
  // Members in any order, escaped texts, a statement whose values come first.
  EXPECT_EQ(sql.call_text("batch", R"j({"statements":[{"values":["say \"hi\"\n",{"k":[1]}],)j"
                                   R"j("query":"INSERT INTO t VALUES (?, ?)"}],"db":"sqlite:pelmora.db"})j"),
            R"([{"rowsAffected":1,"lastInsertId":1}])");
  // values is left out here. The object bound above comes back as a string, because no objects
  // list was sent.
  EXPECT_EQ(sql.call_text("select", R"({"query":"SELECT a, b FROM t","db":"sqlite:pelmora.db"})"),
            R"([{"a":"say \"hi\"\n","b":"{\"k\":[1]}"}])");
  EXPECT_EQ(sql.call_text("select", R"({"db":"sqlite:pelmora.db","query":"SELECT 1 AS x WHERE 0"})"), "[]");
  // The position counts from 0 and points at the byte that could not be accepted: 45 is the
  // closing brace that stands where a key should follow the comma. Texts holding a parenthesis
  // followed by a quote use the delimiter j, as that pair would end a plain raw string.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"db":"sqlite:pelmora.db","query":"SELECT 1",})", "JSON ilegible en la posición 45"},
      {R"({"db":"sqlite:pelmora.db","query":7})", "falta el texto query"},
      {R"({"db":"sqlite:pelmora.db","query":"SELECT ?","values":{"a":1}})", "values debe ser una lista"},
      {R"({"db":"sqlite:pelmora.db","statements":[{"values":[]}]})", "cada sentencia necesita su texto query"},
      {R"({"db":"sqlite:pelmora.db","statements":"x"})", "falta la lista statements"},
      {R"({"db":"sqlite:pelmora.db","statements":[7]})", "cada sentencia necesita su texto query"},
      {R"j({"db":"sqlite:pelmora.db","statements":[{"query":"INSERT INTO t VALUES (1, 2)"}],"statements":"x"})j",
       "falta la lista statements"},
      // Bad text deep in a later statement: refused before the first one runs.
      {R"j({"db":"sqlite:pelmora.db","statements":[{"query":"INSERT INTO t VALUES (1, 2)"},{"query":"x","values":[1,]}]})j",
       "JSON ilegible en la posición 105"},
      {R"j({"db":"sqlite:pelmora.db","statements":[{"query":"INSERT INTO t VALUES (1, 2)"}]} x)j",
       "JSON ilegible en la posición 82"},
  };
  for (const auto& [args, text] : refused) {
    // The arguments themselves tell which verb they are for: only batch takes statements.
    const std::string verb = args.find("statements") != std::string::npos ? "batch" : "select";
    try {
      sql.call_text(verb, args);
      // Reaching this line means the call was accepted, which is a failure for each of these
      // texts.
      ADD_FAILURE() << args;
    } catch (const SqlError& e) {
      EXPECT_EQ(std::string(e.what()), text) << args;
    }
  }
  // The one row is from the batch at the top. Several refused requests carried a valid INSERT, so
  // a higher count would mean that something ran before the arguments were fully checked.
  EXPECT_EQ(sql.call_text("select", R"({"query":"SELECT count(*) AS n FROM t","db":"sqlite:pelmora.db"})"),
            R"([{"n":1}])");
  // The last of a repeated list is the one that runs.
  EXPECT_EQ(sql.call_text("batch", R"({"statements":"x","db":"sqlite:pelmora.db",)"
                                   R"j("statements":[{"query":"INSERT INTO t VALUES (3, 4)"}]})j"),
            R"([{"rowsAffected":1,"lastInsertId":2}])");
}

// A batch's values are taken apart on the one walk over its arguments: each must reach its
// row exactly as sent, whatever its kind, spacing or escapes, and a repeated list is the last.
TEST_F(SqlServiceTest, BatchValuesReachTheirRowsAsSent) {
  // n is given explicitly in each row, so the rows can be read back in the order they were sent.
  exec("CREATE TABLE v (n INTEGER PRIMARY KEY, a, b)");
  // A long plain run with an escape only at its very end, so the whole text has to be unescaped
  // and copied.
  const std::string long_text(70000, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {R"j([1, "plain", null])j", R"j({"n":1,"a":"plain","b":null})j"},
      {R"j( [ 2 , "línea\nsegunda \"citada\" \\ \u00e9\ud83d\ude00" , null ] )j",
       "{\"n\":2,\"a\":\"línea\\nsegunda \\\"citada\\\" \\\\ é😀\",\"b\":null}"},
      {R"j([3, {"k": [1, "a\"b"]}, [true, null]])j", R"j({"n":3,"a":"{\"k\": [1, \"a\\\"b\"]}","b":"[true, null]"})j"},
      {R"j([4, true, false])j", R"j({"n":4,"a":1,"b":0})j"},
      {R"j([5, -1.5, 9007199254740993])j", R"j({"n":5,"a":-1.5,"b":9007199254740993})j"},
      {R"j([6, "a\nb", "c\td"])j", R"j({"n":6,"a":"a\nb","b":"c\td"})j"},
      {"[7, \"" + long_text + "\\n\", \"\"]", "{\"n\":7,\"a\":\"" + long_text + "\\n\",\"b\":\"\"}"},
  };
  std::string statements;
  for (const auto& [values, row] : cases) {
    if (!statements.empty()) statements += ',';
    // The values are pasted in as raw text, since building them with Json would normalise the
    // blanks and escapes under test.
    statements += R"j({"query":"INSERT INTO v (n, a, b) VALUES (?1, ?2, ?3)","values":)j" + values + "}";
  }
  // The values given twice, the first a list: the second is the one bound.
  statements +=
      R"j(,{"values":[8,"first","x"],"query":"INSERT INTO v (n, a, b) VALUES (?1, ?2, ?3)","values":[8,"second",null]})j";
  // No values for a statement that needs none, then a null list.
  statements +=
      R"j(,{"query":"INSERT INTO v (n, a) VALUES (9, 'none')"},{"query":"INSERT INTO v (n) VALUES (10)","values":null})j";
  // All ten statements go in one batch, so texts of very different sizes are held together before
  // they are bound.
  sql.call_text("batch", R"j({"db":"sqlite:pelmora.db","statements":[)j" + statements + "]}");
  std::string expected = "[";
  // A comma can follow each row because three more are appended below.
  for (const auto& [values, row] : cases) expected += row + ",";
  // With a null list nothing is given for a statement that needs nothing, so row 10 has NULL in
  // the columns it did not name.
  expected += R"j({"n":8,"a":"second","b":null},{"n":9,"a":"none","b":null},{"n":10,"a":null,"b":null}])j";
  EXPECT_EQ(sql.call_text("select", R"j({"db":"sqlite:pelmora.db","query":"SELECT n, a, b FROM v ORDER BY n"})j"),
            expected);
  // A statement whose values are not a list fails the batch, and nothing of it stays.
  try {
    sql.call_text("batch", R"j({"db":"sqlite:pelmora.db","statements":[{"query":"INSERT INTO v (n) VALUES (11)"},)j"
                           R"j({"query":"INSERT INTO v (n) VALUES (?)","values":{"n":12}}]})j");
    ADD_FAILURE() << "values as an object ran";
  } catch (const SqlError& e) {
    EXPECT_EQ(std::string(e.what()), "values debe ser una lista");
  }
  // Ten are the seven cases and the three added statements; row 11 was valid but belonged to the
  // failed batch.
  EXPECT_EQ(sql.call_text("select", R"j({"db":"sqlite:pelmora.db","query":"SELECT count(*) AS n FROM v"})j"),
            R"j([{"n":10}])j");
}

TEST_F(SqlServiceTest, AnswersAreWellFormedWhateverTheStoredBytes) {
  exec("CREATE TABLE b (t TEXT)");
  // Bytes that are not UTF-8 (written by another program) and control characters.
  exec("INSERT INTO b VALUES (CAST(x'61ff62' AS TEXT)), (char(1, 9, 10, 34, 92))");
  // The one ill-formed byte is replaced and its neighbours are kept, so a, FF, b becomes a,
  // U+FFFD, b. The comparison is between parsed values, so how the control characters are escaped
  // does not matter.
  EXPECT_EQ(select("SELECT t FROM b ORDER BY rowid"), Json::parse(R"([{"t":"a\ufffdb"},{"t":"\u0001\t\n\"\\"}])"));
}

}  // namespace
}  // namespace pelmora
