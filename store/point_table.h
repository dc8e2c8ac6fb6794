#pragma once

#include <string>
#include <string_view>

#include "points/point_record.h"
#include "store/sqlite_db.h"
#include "store/sqlite_query.h"
#include "store/sqlite_statement.h"

// The table xyz of a run: a fresh ":memory:" database on `db`, keyed by (x, y), loaded in one
// transaction through one prepared "insert or ignore" (the first line of a pair wins).

// Opens the database, creates the table, begins the transaction and returns the prepared insert.
SqliteStatement OpenPointTable(SqliteDb& db);

// Begins another transaction of the table created by OpenPointTable, after FinishLoad, and returns
// the prepared insert: a table left empty is loaded later this way.
SqliteStatement ReopenLoad(SqliteDb& db);

// Binds x, y, nte, faa, pom, executes and resets the insert.
void AddPoint(SqliteStatement& insert, const PointRecord& record);

// Finalises the insert, then commits.
void FinishLoad(SqliteDb& db, SqliteStatement& insert);

// The window select for x - R <= row x <= x + R and y - R <= row y <= y + R:
// "select x,y,nte,faa,pom from xyz where x >=%lf and x <=%lf and y >=%lf and y <= %lf\n" with
// each bound written as "%lf" writes it in the classic locale (six decimals, rounded, '.' as the
// separator), whole for any bounds.
std::string WindowQueryText(double x, double y, double outerRadiusM);

// Runs the window select of WindowQueryText. The query stands on its first row or at its end.
SqliteQuery QueryWindow(SqliteDb& db, double x, double y, double outerRadiusM);

// The five values of the query's current row, each the value of ReadColumnAsText, columns 0 to 4 in
// this order, bit for bit and with the same throws. Where the text's value is known without
// rendering it (integers; reals whose shortest decimal has at most 15 significant digits, under
// '.' or ','), the column's double is taken directly.
NeighbourRow ReadNeighbour(SqliteQuery& query, char decimalSeparator);

// The value of `column` read as text, as SQLite renders it (an integer as its digits, a real with
// at most 15 significant digits), converted like a field of the point file, with '.' turned into
// ',' first when `decimalSeparator` is the comma. Throws ConversionError for a text that does not
// convert (an SQL NULL reads as the empty text).
double ReadColumnAsText(const SqliteQuery& query, int column, char decimalSeparator);

// The conversion of ReadColumnAsText, of a text as SQLite renders a stored value.
double ConvertStoredText(std::string_view text, char decimalSeparator);

// Whether ReadNeighbour, under '.' or ',', takes a real column's double itself as the value that
// its text converts to: a normal double whose shortest round-trip decimal has at most 15
// significant digits. Any other real goes through its text.
bool RealReadsAsItself(double value);

// Closes the database; the insert and every query must be finalised by then.
void ClosePointTable(SqliteDb& db);
