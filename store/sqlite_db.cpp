#include "store/sqlite_db.h"

#include <sqlite3.h>

#include "store/sqlite_failure.h"

SqliteDb::~SqliteDb() {
  try {
    CloseDatabase();
  } catch (...) {
  }
}

void SqliteDb::OpenDatabase(const char* path) {
  // Opening over a held connection would lose its only owner and leak it.
  CloseDatabase();
  // sqlite3_open's flags, and no mutex: the connection is used by one thread at a time (see the
  // class), so SQLite's lock around every call on it would only cost time.
  const int rc =
      sqlite3_open_v2(path, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr);
  if (rc != SQLITE_OK) {
    ThrowConnectionError(rc, db_);
  }
  SetBusyTimeoutMs(busyTimeoutMs_);
}

void SqliteDb::CloseDatabase() {
  if (db_ == nullptr) {
    return;
  }
  if (sqlite3_close(db_) != SQLITE_OK) {
    ThrowStoreError("Unable to close database");
  }
  db_ = nullptr;
}

int SqliteDb::ExecuteSql(const char* sql) {
  RequireOpen();
  char* errorText = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &errorText);
  if (rc != SQLITE_OK) {
    throw SqliteException(rc, errorText, true);
  }
  return sqlite3_changes(db_);
}

SqliteStatement SqliteDb::PrepareStatement(const char* sql) {
  RequireOpen();
  return SqliteStatement(db_, PrepareHandle(sql));
}

SqliteQuery SqliteDb::RunQuery(const char* sql) {
  RequireOpen();
  sqlite3_stmt* const stmt = PrepareHandle(sql);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    return SqliteQuery(db_, stmt, rc == SQLITE_DONE, true);
  }
  ThrowConnectionError(sqlite3_finalize(stmt), db_);
}

void SqliteDb::SetBusyTimeoutMs(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  if (db_ != nullptr) {
    sqlite3_busy_timeout(db_, milliseconds);
  }
}

void SqliteDb::RequireOpen() const {
  if (db_ == nullptr) {
    ThrowStoreError("Database not open");
  }
}

sqlite3_stmt* SqliteDb::PrepareHandle(const char* sql) {
  RequireOpen();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    ThrowConnectionError(rc, db_);
  }
  return stmt;
}
