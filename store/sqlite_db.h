#pragma once

#include "store/sqlite_exception.h"
#include "store/sqlite_query.h"
#include "store/sqlite_statement.h"

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection. Built without a connection; the object owns the connection handle from
// OpenDatabase until a successful CloseDatabase. Statements and queries made here borrow the
// handle, so they must be finalised before the connection can close. Never copied or moved.
// Every failure is thrown as SqliteException.
//
// One thread at a time uses a connection and everything made on it: a connection is opened
// without SQLite's mutex per call (its multi-thread mode), so two threads that share one must
// order their uses themselves. Each connection of the density run is used by one thread only:
// the point table's by the thread that hosts the run, each bound resolver's by its worker.
class SqliteDb {
 public:
  SqliteDb() noexcept = default;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  virtual ~SqliteDb();  // closes an open connection; never throws

  // Opens `path` read-write, creating it if missing (":memory:" gives a private database), then
  // applies the stored busy timeout. A connection already held is closed first. On failure the
  // handle SQLite returned stays here and CloseDatabase releases it.
  void OpenDatabase(const char* path);
  // Does nothing without a connection. Throws "Unable to close database" while a statement or
  // query is unfinalised; the connection then stays open and may be closed again later.
  void CloseDatabase();
  bool IsOpen() const noexcept { return db_ != nullptr; }

  // Runs every statement of `sql` and returns the connection's change count.
  int ExecuteSql(const char* sql);
  // Prepares the first statement of `sql`; the result is the only owner of the new handle.
  SqliteStatement PrepareStatement(const char* sql);
  // Prepares the first statement of `sql` and steps it once: the query stands on the first row,
  // or at its end when there is none. On a failed step the statement is finalised and nothing
  // built.
  SqliteQuery RunQuery(const char* sql);

  // Stored and, while a connection is open, handed to it; OpenDatabase applies the stored value.
  void SetBusyTimeoutMs(int milliseconds);

 private:
  void RequireOpen() const;
  sqlite3_stmt* PrepareHandle(const char* sql);

  sqlite3* db_ = nullptr;  // owned; null while no connection is open
  int busyTimeoutMs_ = 60000;
};
