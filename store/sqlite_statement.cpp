/*
 * Drives a prepared statement through repeated rounds of binding, one step and a reset. The reset
 * ends each round because SQLite refuses new bindings on a statement that has been stepped but not
 * reset.
 */
#include "store/sqlite_statement.h"

#include <sqlite3.h>

#include "store/sqlite_failure.h"

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
  try {
    Finalize();
  } catch (...) {
  }
}

void SqliteStatement::BindDouble(int index, double value) {
  RequireHandle();
  const int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) {
    throw SqliteException(rc, "Error binding double param", false);
  }
}

int SqliteStatement::ExecuteUpdate() {
  RequireOpen();
  RequireHandle();
  const int stepRc = sqlite3_step(stmt_);
  if (stepRc != SQLITE_DONE) {
    // The reset returns the failed step's own error code, so one call both yields the code to
    // report and readies the statement for another round.
    ThrowConnectionError(sqlite3_reset(stmt_), db_);
  }
  const int changes = sqlite3_changes(db_);
  const int resetRc = sqlite3_reset(stmt_);
  if (resetRc != SQLITE_OK) {
    ThrowConnectionError(resetRc, db_);
  }
  return changes;
}

void SqliteStatement::Reset() {
  if (stmt_ == nullptr) {
    return;
  }
  const int rc = sqlite3_reset(stmt_);
  if (rc != SQLITE_OK) {
    ThrowConnectionError(rc, db_);
  }
}

void SqliteStatement::Finalize() {
  if (stmt_ == nullptr) {
    return;
  }
  const int rc = sqlite3_finalize(stmt_);
  // Cleared before the check: a non-zero rc reports the last step's failure, and the handle is
  // gone either way.
  stmt_ = nullptr;
  if (rc != SQLITE_OK) {
    ThrowConnectionError(rc, db_);
  }
}

void SqliteStatement::RequireOpen() const {
  if (db_ == nullptr) {
    ThrowStoreError("Database not open");
  }
}

void SqliteStatement::RequireHandle() const {
  if (stmt_ == nullptr) {
    ThrowStoreError("Null Virtual Machine pointer");
  }
}
