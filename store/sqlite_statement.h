#pragma once

struct sqlite3;
struct sqlite3_stmt;

class SqliteDb;

// A prepared statement that is bound and executed again and again. It borrows the connection of
// the SqliteDb that prepared it and owns its statement handle, which it finalises exactly once:
// in Finalize, or in the destructor when Finalize was not called. Only SqliteDb::PrepareStatement
// makes one; it is never copied, and a move leaves the source finalised.
class SqliteStatement {
 public:
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  virtual ~SqliteStatement();  // finalises; never throws

  // `index` counts from 1. Throws "Error binding double param" with SQLite's code (SQLITE_RANGE
  // for an index outside 1 … parameter count).
  void BindDouble(int index, double value);
  // Steps the statement once to its end and resets it, so it is ready for new bindings after
  // every call, a failed one included. Returns the connection's change count (0 for a row
  // skipped under "or ignore").
  int ExecuteUpdate();
  // Bound values survive a reset. Does nothing once finalised.
  void Reset();
  // Releases the handle; a second call does nothing. The handle is released even when this throws.
  void Finalize();

 private:
  friend class SqliteDb;
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) noexcept : db_(db), stmt_(stmt) {}

  void RequireOpen() const;
  void RequireHandle() const;

  sqlite3* db_;         // borrowed from the connection
  sqlite3_stmt* stmt_;  // owned; null once finalised
};
