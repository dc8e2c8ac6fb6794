/*
 * Checks that a prepared SqliteStatement can be bound and executed repeatedly, and that it refuses
 * work once its handle is gone. Tests bind parameters, read the change count from ExecuteUpdate,
 * then finalise the insert and compare the table's contents through Rows.
 */
#include "store/sqlite_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "store/sqlite_db.h"
#include "tests/store/sqlite_error_matcher.h"

namespace {

constexpr int kStoreError = SqliteException::kStoreError;

class SqliteStatementTest : public testing::Test {
 protected:
  void SetUp() override {
    db_.OpenDatabase(":memory:");
    // The type "number" gives numeric affinity, so a bound 1.0 is stored as the integer 1 and
    // reads back as "1", not "1.0".
    db_.ExecuteSql("create table t (k number primary key, v number);");
  }

  // Joins the table in key order, so rows (1, 10) and (2, 20) give "1=10;2=20;". Both columns must
  // be non-null, since a null has no text to append.
  std::string Rows() {
    SqliteQuery query = db_.RunQuery("select k, v from t order by k;");
    std::string rows;
    while (!query.AtEnd()) {
      rows += std::string(query.ColumnText(0)) + "=" + query.ColumnText(1) + ";";
      query.Advance();
    }
    return rows;
  }

  SqliteDb db_;
};

}  // namespace

TEST_F(SqliteStatementTest, RejectsParameterIndicesOutsideTheStatement) {
  SqliteStatement insert = db_.PrepareStatement("insert into t values (?, ?);");
  // SQLite numbers parameters from 1, so only 1 and 2 are valid here.
  for (const int index : {0, 3, -1}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(ThrowsSqlite([&] { insert.BindDouble(index, 1.5); }, 25,
                             "SQLITE_RANGE[25]: Error binding double param"));
  }
}

TEST_F(SqliteStatementTest, IgnoredRowChangesNothingAndLeavesTheStatementReady) {
  SqliteStatement insert = db_.PrepareStatement("insert or ignore into t values (?, ?);");
  insert.BindDouble(1, 1);
  insert.BindDouble(2, 10);
  EXPECT_EQ(insert.ExecuteUpdate(), 1);
  // Parameter 1 still holds 1, as bindings outlast an execution. The row is (1, 20), whose key
  // exists, so it is ignored and counts 0 changes.
  insert.BindDouble(2, 20);
  EXPECT_EQ(insert.ExecuteUpdate(), 0);
  insert.BindDouble(1, 2);
  EXPECT_EQ(insert.ExecuteUpdate(), 1);
  insert.Finalize();
  EXPECT_EQ(Rows(), "1=10;2=20;");
}

TEST_F(SqliteStatementTest, FailedExecuteLeavesTheStatementReady) {
  SqliteStatement insert = db_.PrepareStatement("insert into t values (?, ?);");
  insert.BindDouble(1, 1);
  insert.BindDouble(2, 10);
  insert.ExecuteUpdate();
  // Runs again with the same bindings, so key 1 is a duplicate.
  EXPECT_TRUE(ThrowsSqlite([&] { insert.ExecuteUpdate(); }, 19,
                           "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.k"));
  // SQLite refuses to bind on a statement that has been stepped and not reset, so this works only
  // if the failed execution reset it.
  insert.BindDouble(1, 2);
  EXPECT_EQ(insert.ExecuteUpdate(), 1);
  insert.Finalize();
  EXPECT_EQ(Rows(), "1=10;2=10;");
}

TEST_F(SqliteStatementTest, FinalisedStatementRefusesWorkAndFinalisesOnce) {
  SqliteStatement insert = db_.PrepareStatement("insert into t values (1, 1);");
  insert.Finalize();
  EXPECT_NO_THROW(insert.Finalize());
  // Reset tolerates a missing handle, unlike BindDouble and ExecuteUpdate below.
  EXPECT_NO_THROW(insert.Reset());
  EXPECT_TRUE(ThrowsSqlite([&] { insert.BindDouble(1, 1); }, kStoreError,
                           "STORE_ERROR[1000]: Null Virtual Machine pointer"));
  EXPECT_TRUE(ThrowsSqlite([&] { insert.ExecuteUpdate(); }, kStoreError,
                           "STORE_ERROR[1000]: Null Virtual Machine pointer"));
  EXPECT_NO_THROW(db_.CloseDatabase());
}

TEST_F(SqliteStatementTest, MoveHandsOverTheOnlyHandle) {
  SqliteStatement first = db_.PrepareStatement("insert into t values (?, 5);");
  SqliteStatement second(std::move(first));
  EXPECT_TRUE(ThrowsSqlite([&] { first.BindDouble(1, 1); }, kStoreError,
                           "STORE_ERROR[1000]: Null Virtual Machine pointer"));
  second.BindDouble(1, 7);
  EXPECT_EQ(second.ExecuteUpdate(), 1);
  second.Finalize();
  EXPECT_NO_THROW(db_.CloseDatabase());
}
