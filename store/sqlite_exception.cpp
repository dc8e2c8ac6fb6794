/*
 * Builds, copies and frees the text that a store failure carries. Constructor and copies take its
 * memory from sqlite3_mprintf, so sqlite3_free in the destructor or an assignment releases it.
 * Nothing here throws: after a failed allocation the text is null, which what() turns into an
 * empty string.
 */
#include "store/sqlite_exception.h"

#include <sqlite3.h>

#include <iterator>

namespace {

char* DuplicateText(const char* text) noexcept {
  // Copied through "%s", so a percent sign in the text is not taken for a format directive.
  return text == nullptr ? nullptr : sqlite3_mprintf("%s", text);
}

}  // namespace

SqliteException::SqliteException(int code, const char* message, bool freeMessage) noexcept
    : code_(code),
      text_(
          sqlite3_mprintf("%s[%d]: %s", CodeName(code), code, message != nullptr ? message : "")) {
  // The initialiser list has already formatted the message into text_, so it can go now.
  if (freeMessage && message != nullptr) {
    sqlite3_free(const_cast<char*>(message));
  }
}

SqliteException::SqliteException(const SqliteException& other) noexcept
    : std::exception(other), code_(other.code_), text_(DuplicateText(other.text_)) {}

SqliteException& SqliteException::operator=(const SqliteException& other) noexcept {
  if (this != &other) {
    char* const copy = DuplicateText(other.text_);
    sqlite3_free(text_);
    text_ = copy;
    code_ = other.code_;
  }
  return *this;
}

SqliteException::~SqliteException() { sqlite3_free(text_); }

const char* SqliteException::CodeName(int code) noexcept {
  static const char* const kNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
      "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
      "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
      "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
      "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
      "SQLITE_FORMAT",   "SQLITE_RANGE"};
  // The code is the index, so the names must stay in SQLite's numeric order: 5 gives SQLITE_BUSY,
  // while 26 lies past the table and ends as UNKNOWN_ERROR.
  if (code >= 0 && code < static_cast<int>(std::size(kNames))) {
    return kNames[code];
  }
  switch (code) {
    case SQLITE_ROW:
      return "SQLITE_ROW";
    case SQLITE_DONE:
      return "SQLITE_DONE";
    case kStoreError:
      return "STORE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}

const char* SqliteException::what() const noexcept { return text_ != nullptr ? text_ : ""; }
