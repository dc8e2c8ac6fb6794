#pragma once

// The throws shared by the connection, statement and query classes; internal to the store.

#include <sqlite3.h>

#include "store/sqlite_exception.h"

[[noreturn]] inline void ThrowStoreError(const char* message) {
  throw SqliteException(SqliteException::kStoreError, message, false);
}

// The connection's message is read after the failing call and after any reset or finalise
// that followed it, so it describes the failure being reported.
[[noreturn]] inline void ThrowConnectionError(int code, sqlite3* db) {
  throw SqliteException(code, sqlite3_errmsg(db), false);
}
