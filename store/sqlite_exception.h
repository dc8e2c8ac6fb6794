#pragma once

#include <exception>

// The one exception type of the point store. Its text reads "<code name>[<code>]: <message>",
// for example "STORE_ERROR[1000]: Database not open", and is allocated by SQLite.
class SqliteException : public std::exception {
 public:
  // The layer's own code, for failures it detects itself (no connection, no statement,
  // a bad column index, a failed close).
  static constexpr int kStoreError = 1000;

  // `message` may be null (the text then ends in ": "). When `freeMessage` is set, a non-null
  // `message` was allocated by SQLite and is released here with sqlite3_free once formatted.
  SqliteException(int code, const char* message, bool freeMessage) noexcept;
  // The copy gets the same code and its own duplicate of the text; a null text stays null.
  SqliteException(const SqliteException& other) noexcept;
  SqliteException& operator=(const SqliteException& other) noexcept;
  ~SqliteException() override;

  // "SQLITE_OK" to "SQLITE_RANGE" for 0 to 25, "SQLITE_ROW", "SQLITE_DONE", "STORE_ERROR" for
  // 1000, "UNKNOWN_ERROR" for every other value.
  static const char* CodeName(int code) noexcept;

  int Code() const noexcept { return code_; }
  // Null only when SQLite could not allocate the text.
  const char* Text() const noexcept { return text_; }
  // The text, or an empty text when it is null.
  const char* what() const noexcept override;

 private:
  int code_;
  char* text_;  // owned; allocated with sqlite3_mprintf, released with sqlite3_free
};
