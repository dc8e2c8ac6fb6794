/*
 * Checks the exception that carries SQLite and store errors: how a code becomes a name, how name,
 * code and message form one text, and who owns that text. The last constructor argument tells
 * whether the message was allocated by SQLite and is to be freed by the exception.
 */
#include "store/sqlite_exception.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

TEST(SqliteException, NamesCodes) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},       {2, "SQLITE_INTERNAL"},
      {3, "SQLITE_PERM"},      {4, "SQLITE_ABORT"},       {5, "SQLITE_BUSY"},
      {6, "SQLITE_LOCKED"},    {7, "SQLITE_NOMEM"},       {8, "SQLITE_READONLY"},
      {9, "SQLITE_INTERRUPT"}, {10, "SQLITE_IOERR"},      {11, "SQLITE_CORRUPT"},
      {12, "SQLITE_NOTFOUND"}, {13, "SQLITE_FULL"},       {14, "SQLITE_CANTOPEN"},
      {15, "SQLITE_PROTOCOL"}, {16, "SQLITE_EMPTY"},      {17, "SQLITE_SCHEMA"},
      {18, "SQLITE_TOOBIG"},   {19, "SQLITE_CONSTRAINT"}, {20, "SQLITE_MISMATCH"},
      {21, "SQLITE_MISUSE"},   {22, "SQLITE_NOLFS"},      {23, "SQLITE_AUTH"},
      {24, "SQLITE_FORMAT"},   {25, "SQLITE_RANGE"},      {26, "UNKNOWN_ERROR"},
      {99, "UNKNOWN_ERROR"},   {100, "SQLITE_ROW"},       {101, "SQLITE_DONE"},
      {102, "UNKNOWN_ERROR"},  {999, "UNKNOWN_ERROR"},    {1000, "STORE_ERROR"},
      {1001, "UNKNOWN_ERROR"}, {-1, "UNKNOWN_ERROR"},     {SQLITE_IOERR_READ, "UNKNOWN_ERROR"},
  };
  // Names go by the exact code: the extended SQLITE_IOERR_READ is not reduced to its primary code
  // 10, and the gaps around 100, 101 and 1000 are unknown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(SqliteException::CodeName(c.code), c.name);
  }
}

TEST(SqliteException, FormatsNameCodeAndMessage) {
  const struct {
    int code;
    const char* message;
    const char* text;
  } cases[] = {
      {1000, "Database not open", "STORE_ERROR[1000]: Database not open"},
      {25, "Error binding double param", "SQLITE_RANGE[25]: Error binding double param"},
      {26, "odd", "UNKNOWN_ERROR[26]: odd"},
      {1, nullptr, "SQLITE_ERROR[1]: "},
  };
  // A null message counts as empty, leaving the name, the code and the trailing blank.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SqliteException error(c.code, c.message, false);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_STREQ(error.Text(), c.text);
    EXPECT_STREQ(error.what(), c.text);
  }
}

TEST(SqliteException, ReleasesAMessageAllocatedBySqlite) {
  // The sanitizer build reports the message as leaked if it is kept, or freed twice.
  char* const message = sqlite3_mprintf("no such table: %s", "nowhere");
  // With true the exception takes over the message, so the test must not free it.
  const SqliteException error(SQLITE_ERROR, message, true);
  EXPECT_STREQ(error.Text(), "SQLITE_ERROR[1]: no such table: nowhere");
}

TEST(SqliteException, CopiesOwnTheirText) {
  auto original = std::make_unique<SqliteException>(1000, "Unable to close database", false);
  const SqliteException copy(*original);
  SqliteException assigned(1, "other", false);
  assigned = *original;
  // These compare addresses, not characters: each copy needs a buffer of its own.
  EXPECT_NE(copy.Text(), original->Text());
  EXPECT_NE(assigned.Text(), original->Text());
  // Destroying the original first shows that neither copy still points into it.
  original.reset();
  EXPECT_EQ(copy.Code(), 1000);
  EXPECT_STREQ(copy.Text(), "STORE_ERROR[1000]: Unable to close database");
  EXPECT_EQ(assigned.Code(), 1000);
  EXPECT_STREQ(assigned.Text(), "STORE_ERROR[1000]: Unable to close database");
}

TEST(SqliteException, IsCaughtAsAStandardException) {
  try {
    throw SqliteException(1000, "Database not open", false);
  } catch (const std::exception& error) {
    // Caught by base reference, the exception still gives its full text through the virtual
    // what().
    EXPECT_STREQ(error.what(), "STORE_ERROR[1000]: Database not open");
  }
}
