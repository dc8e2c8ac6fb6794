#pragma once

struct sqlite3;
struct sqlite3_stmt;

class SqliteDb;

// The storage class of a column value, numbered as SQLite numbers them.
enum class SqliteColumnType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

// A forward-only cursor over the rows of a select: from the moment it is made it stands on its
// first row or at its end. It borrows the connection and owns its statement handle, which it
// finalises exactly once. Only SqliteDb::RunQuery makes one; it is never copied, and a move leaves
// the source finalised.
class SqliteQuery {
 public:
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;
  SqliteQuery(SqliteQuery&& other) noexcept;
  SqliteQuery& operator=(SqliteQuery&&) = delete;
  virtual ~SqliteQuery();  // finalises; never throws

  bool AtEnd() const;
  // Moves to the next row, or to the end. A failing step finalises the statement at once, so
  // afterwards every operation but Finalize throws "Null Virtual Machine pointer".
  void Advance();
  // The text of column `index` (0 … ColumnCount() − 1) of the current row, null for an SQL NULL.
  // The text belongs to SQLite and stays valid until the next Advance or Finalize.
  // Throws "Invalid field index requested" for any other index.
  const char* ColumnText(int index) const;
  // The storage class of column `index` of the current row as the row holds it; ask before any
  // other accessor of the column, which may convert the value. Integer and Float columns read as
  // ColumnDouble without passing through text. Throws as ColumnText.
  SqliteColumnType ColumnType(int index) const;
  // Column `index` of the current row as a double: a Float as stored, an Integer as the nearest
  // double (ties to even). Meant for the columns that ColumnType reports as Integer or Float.
  // Throws as ColumnText.
  double ColumnDouble(int index) const;
  // The result column count of the select, taken when the query was made.
  int ColumnCount() const noexcept { return columnCount_; }
  // Releases the handle; a second call does nothing. The handle is released even when this throws.
  void Finalize();

 private:
  friend class SqliteDb;
  SqliteQuery(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement) noexcept;

  void RequireHandle() const;
  // RequireHandle, then "Invalid field index requested" for an index outside the row.
  void RequireColumn(int index) const;

  sqlite3* db_;         // borrowed from the connection
  sqlite3_stmt* stmt_;  // owned when ownsStatement_ is set; null once finalised
  bool atEnd_;
  int columnCount_;
  bool ownsStatement_;
};
