/*
 * Exercises the SQLite wrapper on in-memory databases: opening and closing, running SQL, and the
 * errors it throws. The wrapper's own errors carry the store code 1000, while SQLite's keep their
 * code and message. Much of it concerns lifetime, since a connection cannot close while a
 * statement or query on it is unfinalised.
 */
#include "store/sqlite_db.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/store/sqlite_error_matcher.h"

namespace {

constexpr int kStoreError = SqliteException::kStoreError;

// The first column of the query's rows, joined by blanks.
std::string Column0(SqliteDb& db, const char* select) {
  SqliteQuery query = db.RunQuery(select);
  std::string texts;
  while (!query.AtEnd()) {
    texts += (texts.empty() ? "" : " ") + std::string(query.ColumnText(0));
    query.Advance();
  }
  // The query is finalised by its destructor here; otherwise the closes that follow calls of this
  // helper would fail.
  return texts;
}

}  // namespace

TEST(SqliteDb, RefusesEveryCallWithoutAConnection) {
  SqliteDb db;
  const std::function<void()> calls[] = {
      [&] { db.ExecuteSql("create table t (v);"); },
      [&] { db.PrepareStatement("select 1;"); },
      [&] { db.RunQuery("select 1;"); },
  };
  for (const auto& call : calls) {
    EXPECT_TRUE(ThrowsSqlite(call, kStoreError, "STORE_ERROR[1000]: Database not open"));
  }
  // Closing without a connection does nothing, unlike the calls above.
  EXPECT_NO_THROW(db.CloseDatabase());
  EXPECT_FALSE(db.IsOpen());
}

TEST(SqliteDb, ExecutesSqlAndReturnsTheChangeCount) {
  SqliteDb db;
  db.OpenDatabase(":memory:");
  EXPECT_EQ(db.ExecuteSql("create table t (v); insert into t values (1), (2);"), 2);
  EXPECT_EQ(Column0(db, "select v from t order by v;"), "1 2");
}

TEST(SqliteDb, ThrowsSqliteOwnMessages) {
  SqliteDb db;
  db.OpenDatabase(":memory:");
  EXPECT_TRUE(ThrowsSqlite([&] { db.ExecuteSql("nonsense;"); }, 1,
                           "SQLITE_ERROR[1]: near \"nonsense\": syntax error"));
  EXPECT_TRUE(ThrowsSqlite([&] { db.PrepareStatement("select v from nowhere;"); }, 1,
                           "SQLITE_ERROR[1]: no such table: nowhere"));
  EXPECT_TRUE(ThrowsSqlite([&] { db.RunQuery("select v from nowhere;"); }, 1,
                           "SQLITE_ERROR[1]: no such table: nowhere"));
}

TEST(SqliteDb, FinalisesAQueryWhoseFirstStepFails) {
  SqliteDb db;
  db.OpenDatabase(":memory:");
  // The select compiles, and abs fails only when stepped, because 9223372036854775808 does not fit
  // in a signed 64-bit integer.
  EXPECT_TRUE(ThrowsSqlite([&] { db.RunQuery("select abs(-9223372036854775808);"); }, 1,
                           "SQLITE_ERROR[1]: integer overflow"));
  EXPECT_NO_THROW(db.CloseDatabase());  // no statement was left behind
}

TEST(SqliteDb, StaysOpenWhileAStatementIsUnfinalised) {
  SqliteDb db;
  db.OpenDatabase(":memory:");
  SqliteStatement statement = db.PrepareStatement("select 1;");
  SqliteQuery query = db.RunQuery("select 1;");
  EXPECT_TRUE(ThrowsSqlite([&] { db.CloseDatabase(); }, kStoreError,
                           "STORE_ERROR[1000]: Unable to close database"));
  // A failed close leaves the connection usable, so the caller can finalise what is pending and
  // close again.
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(Column0(db, "select 'still open';"), "still open");

  statement.Finalize();
  EXPECT_TRUE(ThrowsSqlite([&] { db.CloseDatabase(); }, kStoreError,
                           "STORE_ERROR[1000]: Unable to close database"));
  query.Finalize();
  EXPECT_NO_THROW(db.CloseDatabase());
  EXPECT_FALSE(db.IsOpen());
}

// A second open never loses the connection already held: it is closed first, or, while it
// cannot close, kept and reported.
TEST(SqliteDb, ClosesTheHeldConnectionBeforeOpening) {
  SqliteDb db;
  db.OpenDatabase(":memory:");
  db.ExecuteSql("create table t (v);");
  {
    // The inner scope matters: leaving it destroys the statement, so that the next OpenDatabase
    // can close the connection.
    SqliteStatement pending = db.PrepareStatement("insert into t values (1);");
    EXPECT_TRUE(ThrowsSqlite([&] { db.OpenDatabase(":memory:"); }, kStoreError,
                             "STORE_ERROR[1000]: Unable to close database"));
    EXPECT_EQ(pending.ExecuteUpdate(), 1);
  }
  EXPECT_EQ(Column0(db, "select v from t;"), "1");

  db.OpenDatabase(":memory:");
  // A new in-memory database has no tables, so a count of 0 shows that t went with the old
  // connection.
  EXPECT_EQ(Column0(db, "select count(*) from sqlite_master;"), "0");
}
