/*
 * Checks the point table against a real SQLite database: rows go in through the load functions,
 * come back through a window select, and are compared field by field. Load opens the table, adds
 * the points and finishes the load; Window then runs the select and collects its rows. Each test
 * closes the table only after its queries are finalised. Other tests look at the select's text,
 * its query plan and the storage classes of the columns.
 */
#include "store/point_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "points/conversion_error.h"

namespace {

PointRecord Point(double x, double y, double nte, double faa, double pom) {
  PointRecord record;
  record.x = x;
  record.y = y;
  // The tests compare the five values x, y, nte, faa and pom; this field takes no part in them.
  record.point = 0;
  record.nte = nte;
  record.faa = faa;
  record.pom = pom;
  return record;
}

// The point table of one run, loaded with `points`.
void Load(SqliteDb& db, std::initializer_list<PointRecord> points) {
  SqliteStatement insert = OpenPointTable(db);
  for (const PointRecord& point : points) {
    AddPoint(insert, point);
  }
  // Has to follow the last AddPoint: after it no transaction is open, which EmptyLoadCommits
  // checks even for a load without points.
  FinishLoad(db, insert);
}

std::vector<NeighbourRow> Window(SqliteDb& db, double x, double y, double r, char separator = '.') {
  SqliteQuery query = QueryWindow(db, x, y, r);
  std::vector<NeighbourRow> rows;
  // The query already stands on its first row when it is returned, so each row is read before
  // advancing; an empty window skips the loop.
  while (!query.AtEnd()) {
    rows.push_back(ReadNeighbour(query, separator));
    query.Advance();
  }
  query.Finalize();
  return rows;
}

void ExpectRow(const NeighbourRow& row, const PointRecord& point) {
  EXPECT_EQ(row.x, point.x);
  EXPECT_EQ(row.y, point.y);
  EXPECT_EQ(row.nte, point.nte);
  EXPECT_EQ(row.faa, point.faa);
  EXPECT_EQ(row.pom, point.pom);
}

// The widest case prints four bounds near 1.8e308, about 317 characters each, so some 1,340 with
// the words around them; the buffer holds that uncut.
std::string Printed(const char* format, double a, double b, double c, double d) {
  char text[2048];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// The bounds come in the order low x, high x, low y, high y. The uneven blanks and the final
// newline count, as the texts are compared whole.
constexpr const char* kWindowFormat =
    "select x,y,nte,faa,pom from xyz where x >=%lf and x <=%lf and y >=%lf and y <= %lf\n";

}  // namespace

TEST(PointTable, FirstLineOfAPairWins) {
  SqliteDb db;
  // The three points share the key (100, 200); the later two must neither replace the first nor
  // make the load throw.
  const PointRecord first = Point(100, 200, 1.5, 2.5, 3.5);
  Load(db, {first, Point(100, 200, 9, 9, 9), Point(100, 200, 8, 8, 8)});
  const std::vector<NeighbourRow> rows = Window(db, 100, 200, 1000);
  ASSERT_EQ(rows.size(), 1u);
  ExpectRow(rows[0], first);
  ClosePointTable(db);
}

TEST(PointTable, EmptyLoadCommits) {
  SqliteDb db;
  Load(db, {});
  EXPECT_TRUE(Window(db, 0, 0, 1e9).empty());
  EXPECT_NO_THROW(db.ExecuteSql("begin transaction;"));  // refused inside an open transaction
  db.ExecuteSql("commit transaction;");
  ClosePointTable(db);
  EXPECT_FALSE(db.IsOpen());
}

TEST(PointTable, EveryRunStartsEmpty) {
  SqliteDb db;
  Load(db, {Point(1, 2, 3, 4, 5)});
  ASSERT_EQ(Window(db, 1, 2, 10).size(), 1u);
  ClosePointTable(db);
  // The same SqliteDb object is loaded again, so a row surviving the close would show up in the
  // second window.
  Load(db, {});
  EXPECT_TRUE(Window(db, 1, 2, 10).empty());
  ClosePointTable(db);
}

TEST(PointTable, OwnRowLiesInsideTheSmallestWindow) {
  SqliteDb db;
  const PointRecord own = Point(0.1234567, 5432109.8765432, 1, 2, 3);
  // Around the own row the x bounds print as 0.123456 and 0.123458, so 0.1234587 falls outside;
  // the y bounds end in .876542 and .876544, which leaves out .8765452.
  Load(db, {Point(0.1234587, 5432109.8765432, 0, 0, 0), own,
            Point(0.1234567, 5432109.8765452, 0, 0, 0)});
  const std::vector<NeighbourRow> rows = Window(db, own.x, own.y, 0.000001);
  ASSERT_EQ(rows.size(), 1u);
  ExpectRow(rows[0], own);
  ClosePointTable(db);
}

TEST(PointTable, BoundsAreRoundedToSixDecimals) {
  const std::string text = WindowQueryText(0.1234567, 0, 0);
  EXPECT_NE(text.find("x >=0.123457 "), std::string::npos) << text;
  EXPECT_NE(text.find("x <=0.123457 "), std::string::npos) << text;

  SqliteDb db;
  Load(db, {Point(0.1234567, 0, 1, 2, 3)});
  // Both x bounds became 0.123457, just above the stored 0.1234567, so a window of radius 0 misses
  // its own centre.
  EXPECT_TRUE(Window(db, 0.1234567, 0, 0).empty());
  ClosePointTable(db);
}

TEST(PointTable, WindowTextIsExact) {
  EXPECT_EQ(WindowQueryText(100, 200, 50),
            "select x,y,nte,faa,pom from xyz where x >=50.000000 and x <=150.000000 and "
            "y >=150.000000 and y <= 250.000000\n");
}

// Whatever the magnitude, each bound reads as printf's "%lf" writes it, and nothing is cut.
TEST(PointTable, WindowTextMatchesPrintfForAnyBounds) {
  const struct {
    double x, y, r;
  } cases[] = {
      {-1234567.123456, -7654321.654321, 5000},
      {12345678.9, 98765432.1, 5000},
      {0.0078125, -0.0078125, 0},  // halfway cases: rounded to even, as printf does
      {2.5e-7, 3.5e-7, 0},
      {-0.0, 0, 0},
      {1e300, -1e300, 1e15},
      {0, 0, 1.7976931348623157e308},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.r);
    // The bounds are computed as doubles before printing: for x = -0.0 and r = 0 the low one reads
    // "-0.000000" and the high one "0.000000".
    EXPECT_EQ(WindowQueryText(c.x, c.y, c.r),
              Printed(kWindowFormat, c.x - c.r, c.x + c.r, c.y - c.r, c.y + c.r));
  }
}

TEST(PointTable, LongWindowTextReachesSqliteWhole) {
  const PointRecord far = Point(-1234567.123456, -7654321.654321, 1, 2, 3);
  const double hugeRadius = 1e300;
  // Makes sure that the text is long enough for the test to mean something: a bound near 1e300
  // alone has 301 digits before the point.
  ASSERT_GT(WindowQueryText(far.x, far.y, hugeRadius).size(), 128u);

  SqliteDb db;
  Load(db, {far, Point(1e7, 2e7, 4, 5, 6)});
  EXPECT_EQ(Window(db, far.x, far.y, hugeRadius).size(), 2u);
  const std::vector<NeighbourRow> near = Window(db, far.x, far.y, 5000);
  ASSERT_EQ(near.size(), 1u);
  ExpectRow(near[0], far);
  ClosePointTable(db);
}

TEST(PointTable, WindowQueryUsesTheKey) {
  SqliteDb db;
  Load(db, {Point(1, 2, 3, 4, 5)});
  const std::string plan = "EXPLAIN QUERY PLAN " + WindowQueryText(100, 200, 50);
  SqliteQuery query = db.RunQuery(plan.c_str());
  std::string details;
  while (!query.AtEnd()) {
    details += std::string(query.ColumnText(3)) + "\n";
    query.Advance();
  }
  // SQLite names the index behind the table's key this way. Only the x range narrows the search;
  // the y bounds are checked on the rows it finds.
  EXPECT_NE(details.find("USING INDEX sqlite_autoindex_xyz_1 (x>? AND x<?)"), std::string::npos)
      << details;
  query.Finalize();
  ClosePointTable(db);
}

// SQLite renders integers as digits alone and reals with at most 15 significant digits;
// under either separator the texts convert back to these values.
TEST(PointTable, ReadsValuesUnderEitherSeparator) {
  const struct {
    double bound;
    double read;
  } cases[] = {
      {12.5, 12.5},
      {100, 100},
      {-3, -3},
      {0.00001, 0.00001},  // rendered "1.0e-05"
      {-2.75e20, -2.75e20},
      {0.1 + 0.2, 0.3},
      {5432109.87654321, 5432109.87654321},
      {123456789.123456789, 123456789.123457},
  };
  for (const char separator : {'.', ','}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << separator << " " << c.bound);
      SqliteDb db;
      Load(db, {Point(c.bound, 1, c.bound, c.bound, c.bound)});
      // The window is centred on the value as bound, while the row is compared with the value as
      // read: 0.1 + 0.2 is stored in full but comes back as 0.3.
      const std::vector<NeighbourRow> rows = Window(db, c.bound, 1, 0.5, separator);
      ASSERT_EQ(rows.size(), 1u);
      ExpectRow(rows[0], Point(c.read, 1, c.read, c.read, c.read));
      ClosePointTable(db);
    }
  }
}

TEST(PointTable, StoresIntegerValuedDoublesAsIntegers) {
  SqliteDb db;
  // 100, 0 and -7 are whole and fit in 64 bits; 12.5 has a fraction, and 1e20 exceeds the largest
  // 64-bit integer, about 9.2e18, so both stay real.
  Load(db, {Point(100, 12.5, 0, -7, 1e20)});
  SqliteQuery query =
      db.RunQuery("select typeof(x), typeof(y), typeof(nte), typeof(faa), typeof(pom) from xyz;");
  std::string types;
  for (int column = 0; column < 5; ++column) {
    types += std::string(query.ColumnText(column)) + " ";
  }
  EXPECT_EQ(types, "integer real integer integer real ");
  query.Finalize();
  ClosePointTable(db);
}

TEST(PointTable, NullValueIsAConversionError) {
  SqliteDb db;
  db.OpenDatabase(":memory:");
  // Columns are read by position, so a select without a table will do; the null in the third place
  // gives the empty text quoted in the error.
  SqliteQuery query = db.RunQuery("select 1, 2, null, 4, 5;");
  try {
    ReadNeighbour(query, '.');
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'' is not a valid floating point value");
  }
}
