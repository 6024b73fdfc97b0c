#include "sql/checkpointer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fakes/fake_app.h"
#include "sql/sql_service.h"
#include "sql/statement.h"

namespace pelmora {
namespace {

using testing::TempDir;

const Json kDb = "sqlite:pelmora.db";

class SqlCheckpointerTest : public ::testing::Test {
 protected:
  SqlCheckpointerTest() : config(dir.path() / "config"), sql(config) {
    sql.call("load", {{"db", kDb}});
    exec("CREATE TABLE blobs (n INTEGER PRIMARY KEY, data TEXT NOT NULL)");
  }
  Json exec(const std::string& query, Json values = Json::array()) {
    return sql.call("execute", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  // One commit of `rows` rows of 4 KB each: about a log page per row.
  void write_rows(int from, int rows) {
    exec(
        "WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1 + ?2) "
        "INSERT INTO blobs SELECT i, replace(hex(zeroblob(2000)), '0', char(97 + i % 26)) FROM n",
        {from, rows});
  }
  std::uintmax_t file_size() { return std::filesystem::file_size(config / SqlService::kFileName); }
  std::uintmax_t log_size() {
    const auto log = config / (std::string(SqlService::kFileName) + "-wal");
    return std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
  }

  TempDir dir;
  std::filesystem::path config;
  SqlService sql;
};

TEST_F(SqlCheckpointerTest, ALargeCommitsLogIsCopiedIntoTheFileAfterItsAnswer) {
  auto& checkpointer = sql.pool()->checkpointer();
  write_rows(0, 100);  // well below the threshold: stays in the log
  checkpointer.settle();
  EXPECT_EQ(checkpointer.copies(), 0u);
  EXPECT_LT(file_size(), 100u * 4000);

  write_rows(100, 2 * sql::Checkpointer::kPages);
  checkpointer.settle();
  EXPECT_EQ(checkpointer.copies(), 1u);
  EXPECT_GT(file_size(), 2u * sql::Checkpointer::kPages * 4000);
  // The copy is the file's, whole: a fresh connection on the file alone (no log) reads it.
  sql.call("close", {{"db", kDb}});
  EXPECT_EQ(log_size(), 0u);
  sql.call("load", {{"db", kDb}});
  EXPECT_EQ(sql.call("select", {{"db", kDb}, {"query", "SELECT count(*) AS n, sum(length(data)) AS bytes FROM blobs"}}),
            (Json::array({{{"n", 2100}, {"bytes", 2100 * 4000}}})));
}

TEST_F(SqlCheckpointerTest, WritesAndReadsGoOnWhileTheLogIsCopied) {
  for (int round = 0; round < 4; ++round) {
    write_rows(round * 1500, 1500);
    // No wait for the copy: the next commit and the reads find every row.
    EXPECT_EQ(sql.call("select", {{"db", kDb}, {"query", "SELECT count(*) AS n FROM blobs"}}),
              (Json::array({{{"n", (round + 1) * 1500}}})));
  }
  sql.pool()->checkpointer().settle();
  EXPECT_GE(sql.pool()->checkpointer().copies(), 1u);
  EXPECT_EQ(sql.call("select", {{"db", kDb}, {"query", "PRAGMA integrity_check"}}),
            (Json::array({{{"integrity_check", "ok"}}})));
}

TEST_F(SqlCheckpointerTest, ClosingDuringACopyLosesNothing) {
  write_rows(0, 3000);
  sql.call("close", {{"db", kDb}});  // the pool goes, its copy under way finishes first
  sql.call("load", {{"db", kDb}});
  EXPECT_EQ(sql.call("select", {{"db", kDb}, {"query", "SELECT count(*) AS n FROM blobs"}}),
            (Json::array({{{"n", 3000}}})));
  EXPECT_EQ(sql.call("select", {{"db", kDb}, {"query", "PRAGMA integrity_check"}}),
            (Json::array({{{"integrity_check", "ok"}}})));
}

}  // namespace
}  // namespace pelmora
