/*
 * Walks the rows of a statement that was already stepped once before the query was built, so
 * atEnd_ starts from that first result and Advance only takes the later steps. Each read checks
 * the handle and the column index before it reaches SQLite. A null stmt_ marks the query as
 * finalised, whether by Finalize, a failed step or a move.
 */
#include "store/sqlite_query.h"

#include <sqlite3.h>

#include "store/sqlite_failure.h"

// ColumnType casts SQLite's number straight to the enum, so a mismatch has to stop the build.
static_assert(static_cast<int>(SqliteColumnType::Integer) == SQLITE_INTEGER);
static_assert(static_cast<int>(SqliteColumnType::Float) == SQLITE_FLOAT);
static_assert(static_cast<int>(SqliteColumnType::Text) == SQLITE_TEXT);
static_assert(static_cast<int>(SqliteColumnType::Blob) == SQLITE_BLOB);
static_assert(static_cast<int>(SqliteColumnType::Null) == SQLITE_NULL);

SqliteQuery::SqliteQuery(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement) noexcept
    : db_(db),
      stmt_(stmt),
      atEnd_(atEnd),
      columnCount_(sqlite3_column_count(stmt)),
      ownsStatement_(ownsStatement) {}

SqliteQuery::SqliteQuery(SqliteQuery&& other) noexcept
    : db_(other.db_),
      stmt_(other.stmt_),
      atEnd_(other.atEnd_),
      columnCount_(other.columnCount_),
      ownsStatement_(other.ownsStatement_) {
  // Otherwise both destructors would finalise the same handle.
  other.stmt_ = nullptr;
}

SqliteQuery::~SqliteQuery() {
  try {
    Finalize();
  } catch (...) {
  }
}

bool SqliteQuery::AtEnd() const {
  RequireHandle();
  return atEnd_;
}

void SqliteQuery::Advance() {
  RequireHandle();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    atEnd_ = true;
  } else if (rc != SQLITE_ROW) {
    // The statement is released whoever owns it: a failed cursor is of no further use.
    const int finalizeRc = sqlite3_finalize(stmt_);
    // Cleared before the throw, so the destructor does not finalise it again; finalizeRc repeats
    // the error of the failed step.
    stmt_ = nullptr;
    ThrowConnectionError(finalizeRc, db_);
  }
}

const char* SqliteQuery::ColumnText(int index) const {
  RequireColumn(index);
  return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}

SqliteColumnType SqliteQuery::ColumnType(int index) const {
  RequireColumn(index);
  return static_cast<SqliteColumnType>(sqlite3_column_type(stmt_, index));
}

double SqliteQuery::ColumnDouble(int index) const {
  RequireColumn(index);
  return sqlite3_column_double(stmt_, index);
}

void SqliteQuery::Finalize() {
  // A query that does not own its statement keeps the handle and stays readable after this call.
  if (stmt_ == nullptr || !ownsStatement_) {
    return;
  }
  const int rc = sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  if (rc != SQLITE_OK) {
    ThrowConnectionError(rc, db_);
  }
}

void SqliteQuery::RequireHandle() const {
  if (stmt_ == nullptr) {
    ThrowStoreError("Null Virtual Machine pointer");
  }
}

void SqliteQuery::RequireColumn(int index) const {
  RequireHandle();
  // With five columns, 4 is the last valid index and 5 or -1 throws; SQLite leaves the result of
  // an out-of-range column undefined.
  if (index < 0 || index > columnCount_ - 1) {
    ThrowStoreError("Invalid field index requested");
  }
}
