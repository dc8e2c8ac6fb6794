/*
 * Checks how a SqliteQuery reads rows and what it refuses, against a small in-memory table that
 * the fixture builds afresh for each test. RunQuery returns a query already standing on its first
 * row, so tests read columns or ask AtEnd before they call Advance. Once the handle is gone,
 * through a failed Advance, Finalize or a move, reads throw the null-handle error while Finalize
 * stays harmless.
 */
#include "store/sqlite_query.h"

#include <gtest/gtest.h>

#include <utility>

#include "store/sqlite_db.h"
#include "tests/store/sqlite_error_matcher.h"

namespace {

constexpr int kStoreError = SqliteException::kStoreError;
constexpr const char* kNullHandle = "STORE_ERROR[1000]: Null Virtual Machine pointer";

class SqliteQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    db_.OpenDatabase(":memory:");
    // The columns declare no type, so each value keeps the storage class it was inserted with. The
    // last key is the smallest 64-bit integer, whose absolute value does not fit in 64 bits; the
    // failing Advance test depends on it.
    db_.ExecuteSql(
        "create table t (a, b);"
        "insert into t values (1, 'one'), (2, null), (-9223372036854775808, 'min');");
  }
  SqliteDb db_;
};

}  // namespace

TEST_F(SqliteQueryTest, WalksTheRowsToTheEnd) {
  // The filter drops the negative key, leaving 1 and then 2.
  SqliteQuery query = db_.RunQuery("select a, b from t where a > 0 order by a;");
  EXPECT_EQ(query.ColumnCount(), 2);
  ASSERT_FALSE(query.AtEnd());
  EXPECT_STREQ(query.ColumnText(0), "1");
  EXPECT_STREQ(query.ColumnText(1), "one");
  query.Advance();
  ASSERT_FALSE(query.AtEnd());
  EXPECT_STREQ(query.ColumnText(0), "2");
  // An SQL null comes back as a null pointer, so callers must test for it before using the text as
  // a string.
  EXPECT_EQ(query.ColumnText(1), nullptr);
  query.Advance();
  EXPECT_TRUE(query.AtEnd());
}

TEST_F(SqliteQueryTest, RejectsFieldIndicesOutsideTheRow) {
  SqliteQuery query = db_.RunQuery("select a, b from t;");
  // With two columns the valid indices are 0 and 1; these are the nearest ones on either side.
  for (const int index : {-1, 2}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(ThrowsSqlite([&] { query.ColumnText(index); }, kStoreError,
                             "STORE_ERROR[1000]: Invalid field index requested"));
    EXPECT_TRUE(ThrowsSqlite([&] { query.ColumnType(index); }, kStoreError,
                             "STORE_ERROR[1000]: Invalid field index requested"));
    EXPECT_TRUE(ThrowsSqlite([&] { query.ColumnDouble(index); }, kStoreError,
                             "STORE_ERROR[1000]: Invalid field index requested"));
  }
}

// An integer beyond 2^53 reads as its nearest double, ties to even, as its digits convert.
TEST_F(SqliteQueryTest, ReportsStorageClassesAndDoubles) {
  SqliteQuery query = db_.RunQuery(
      "select -7, 2.5, 9007199254740993, 9007199254740995, 9223372036854775807, 'text', x'00', "
      "null;");
  const SqliteColumnType types[] = {SqliteColumnType::Integer, SqliteColumnType::Float,
                                    SqliteColumnType::Integer, SqliteColumnType::Integer,
                                    SqliteColumnType::Integer, SqliteColumnType::Text,
                                    SqliteColumnType::Blob,    SqliteColumnType::Null};
  for (int column = 0; column < 8; ++column) {
    EXPECT_EQ(query.ColumnType(column), types[column]) << column;
  }
  EXPECT_EQ(query.ColumnDouble(0), -7.0);
  EXPECT_EQ(query.ColumnDouble(1), 2.5);
  // 2^53 + 1 lies midway between 2^53 and 2^53 + 2 and goes down to the even one; 2^53 + 3 in the
  // next assertion goes up to 2^53 + 4.
  EXPECT_EQ(query.ColumnDouble(2), 9007199254740992.0);
  EXPECT_EQ(query.ColumnDouble(3), 9007199254740996.0);
  EXPECT_EQ(query.ColumnDouble(4), 9223372036854775808.0);
}

TEST_F(SqliteQueryTest, SelectWithoutRowsStartsAtItsEnd) {
  SqliteQuery query = db_.RunQuery("select a from t where a > 100;");
  EXPECT_TRUE(query.AtEnd());
}

TEST_F(SqliteQueryTest, FailedAdvanceFinalisesAtOnce) {
  // Rowid order is insertion order, so abs sees 1, then null, which gives null without error, and
  // only then the key that overflows.
  SqliteQuery query = db_.RunQuery("select abs(a) from t order by rowid;");
  EXPECT_STREQ(query.ColumnText(0), "1");
  query.Advance();
  EXPECT_TRUE(ThrowsSqlite([&] { query.Advance(); }, 1, "SQLITE_ERROR[1]: integer overflow"));
  EXPECT_TRUE(ThrowsSqlite([&] { query.AtEnd(); }, kStoreError, kNullHandle));
  EXPECT_TRUE(ThrowsSqlite([&] { query.Advance(); }, kStoreError, kNullHandle));
  EXPECT_TRUE(ThrowsSqlite([&] { query.ColumnText(0); }, kStoreError, kNullHandle));
  EXPECT_TRUE(ThrowsSqlite([&] { query.ColumnType(0); }, kStoreError, kNullHandle));
  EXPECT_TRUE(ThrowsSqlite([&] { query.ColumnDouble(0); }, kStoreError, kNullHandle));
  EXPECT_NO_THROW(query.Finalize());
  EXPECT_NO_THROW(db_.CloseDatabase());
}

TEST_F(SqliteQueryTest, FinalisesOnce) {
  SqliteQuery query = db_.RunQuery("select a from t;");
  query.Finalize();
  EXPECT_NO_THROW(query.Finalize());
  EXPECT_TRUE(ThrowsSqlite([&] { query.AtEnd(); }, kStoreError, kNullHandle));
  EXPECT_NO_THROW(db_.CloseDatabase());
}

TEST_F(SqliteQueryTest, MoveHandsOverTheOnlyHandle) {
  SqliteQuery first = db_.RunQuery("select b from t where a = 1;");
  SqliteQuery second(std::move(first));
  // The moved-from query behaves like a finalised one.
  EXPECT_TRUE(ThrowsSqlite([&] { first.AtEnd(); }, kStoreError, kNullHandle));
  EXPECT_STREQ(second.ColumnText(0), "one");
  second.Finalize();
  EXPECT_NO_THROW(db_.CloseDatabase());
}
