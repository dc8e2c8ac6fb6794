// The rows worked out from the records against the table's own scan after the key-order load.

#include "store/table_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/key_order_load.h"
#include "store/point_index.h"
#include "store/point_table.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Bits(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%016llx)", v, static_cast<unsigned long long>(bits));
  return text;
}

// What the index reads of the table after AddPointsInKeyOrder: its scan's rows (each stored key as
// a double, the values through ReadNeighbour) and the rows of an index that Make builds, all of
// them in key order through a rectangle over everything. Nothing when Make refuses.
struct ScannedTable {
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<NeighbourRow> values;
  std::vector<NeighbourRow> indexRows;
};

std::optional<ScannedTable> ScanTable(const std::vector<PointRecord>& records, char separator) {
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  AddPointsInKeyOrder(insert, records);
  FinishLoad(db, insert);
  const PointIndexBuild build = PointIndex::Make(db, separator, 10);
  if (!build.index) {
    ClosePointTable(db);
    return std::nullopt;
  }
  ScannedTable table;
  SqliteQuery scan = db.RunQuery(PointIndex::kScanQuery);
  while (!scan.AtEnd()) {
    table.xs.push_back(scan.ColumnDouble(0));
    table.ys.push_back(scan.ColumnDouble(1));
    table.values.push_back(ReadNeighbour(scan, separator));
    scan.Advance();
  }
  scan.Finalize();
  ClosePointTable(db);
  WindowRows window;
  build.index->Rectangle(-kInf, kInf, -kInf, kInf, window);
  for (const NeighbourRow* row : window.Rows()) table.indexRows.push_back(*row);
  return table;
}

void ExpectSameRow(const NeighbourRow& expected, const NeighbourRow& actual) {
  const double e[] = {expected.x, expected.y, expected.nte, expected.faa, expected.pom};
  const double a[] = {actual.x, actual.y, actual.nte, actual.faa, actual.pom};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(SameBits(a[i], e[i]))
        << "column " << i << ": " << Bits(a[i]) << " against " << Bits(e[i]);
  }
}

// The rows from the records are the scan's, bit for bit and in its order, and an index made
// from them answers as the one Make builds. Returns whether there were rows.
bool ExpectRowsOfTheScan(const std::vector<PointRecord>& records, char separator) {
  const std::optional<TableRows> rows = TableRowsOf(records, separator);
  if (!rows) return false;
  const std::optional<ScannedTable> table = ScanTable(records, separator);
  EXPECT_TRUE(table.has_value()) << "Make refuses the table of rows given without it";
  if (!table) return true;
  EXPECT_EQ(rows->xs.size(), table->xs.size());
  EXPECT_EQ(rows->ys.size(), rows->xs.size());
  EXPECT_EQ(rows->values.size(), rows->xs.size());
  if (rows->xs.size() != table->xs.size()) return true;
  for (std::size_t i = 0; i < table->xs.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_TRUE(SameBits(rows->xs[i], table->xs[i]))
        << Bits(rows->xs[i]) << " against " << Bits(table->xs[i]);
    EXPECT_TRUE(SameBits(rows->ys[i], table->ys[i]))
        << Bits(rows->ys[i]) << " against " << Bits(table->ys[i]);
    ExpectSameRow(table->values[i], rows->values[i]);
  }
  PointIndexBuild build = PointIndex::FromKeyOrder(rows->xs, rows->ys, rows->values, 10);
  EXPECT_TRUE(build.index.has_value());
  if (!build.index) return true;
  WindowRows window;
  build.index->Rectangle(-kInf, kInf, -kInf, kInf, window);
  EXPECT_EQ(window.Rows().size(), table->indexRows.size());
  for (std::size_t i = 0; i < std::min(window.Rows().size(), table->indexRows.size()); ++i) {
    ExpectSameRow(table->indexRows[i], *window.Rows()[i]);
  }
  return true;
}

PointRecord Record(double x, double y, double nte, double faa = 1.5, double pom = -0.25) {
  return {x, y, 0, nte, faa, pom};
}

TEST(TableRows, AreTheRowsOfTheTablesScan) {
  const double twoTo53 = 9007199254740992.0;
  const double twoTo63 = 9223372036854775808.0;
  const double subnormal = 4.9e-324;
  const struct {
    const char* name;
    std::vector<PointRecord> records;
    char separator;
    bool rows;  // whether the records give the rows without the table
  } cases[] = {
      {"integers",
       {Record(3, 4, 7), Record(-12, 0, -1, 2, 100000), Record(1e15, -3, 0)},
       '.',
       true},
      {"a point file's values",
       {Record(565431.72, 5555859.92, 33.595, 37.027, -0.289),
        Record(385791.38, 5484176.63, 33.187, 127.637, 0.566),
        Record(512345.6789, 5412345.891, 1250.5, -12.75, 0.001)},
       '.',
       true},
      {"-0.0 and 0.0", {Record(-0.0, 0.0, -0.0, 0.0, -0.0), Record(1, -0.0, -0.0)}, '.', true},
      {"0.1-like reals", {Record(0.1, 0.3, 1.0 / 3, 0.1 + 0.2, 2.675)}, '.', true},
      {"17-digit reals",
       {Record(205182.43310738335, 5400000.123456789, 0.30000000000000004, 1.0 / 3,
               -123.45678901234567),
        Record(205182.43310738332, 5400000.123456789, 2.0 / 3, 1e-7 / 3, 6.02214076e23 / 3)},
       '.',
       true},
      {"subnormals",
       {Record(subnormal, -2.2e-310, subnormal, -1e-320, 2.2250738585072009e-308)},
       '.',
       true},
      {"values of 2^53 and beyond",
       {Record(1, 2, twoTo53, twoTo53 + 2, -twoTo53 * 3), Record(2, 3, 1e18, -9.2e18, 1e300)},
       '.',
       true},
      {"values of 2^63 and beyond",
       {Record(1, 2, twoTo63, -twoTo63, twoTo63 * 2),
        Record(2, 3, 1e19, 1.2345678901234567e19, -1e19)},
       '.',
       true},
      {"repeated keys, the first wins",
       {Record(5, 6, 1), Record(5.0, 6, 2), Record(0.0, -0.0, 3), Record(-0.0, 0.0, 4),
        Record(5, 6.000000000000001, 5), Record(-0.0, 0.0, 6)},
       '.',
       true},
      {"a comma",
       {Record(565431.72, 5555859.92, 33.595, 0.1 + 0.2, 1.0 / 3), Record(3, 4, 1e-7)},
       ',',
       true},
      {"a comma and subnormals", {Record(3, 4, subnormal, 2.5e-315, 1)}, ',', true},
      {"another separator", {Record(3, 4, 7)}, '#', false},
      {"a NaN value", {Record(3, 4, 7), Record(5, 4, 1, kNan)}, '.', false},
      {"a NaN key", {Record(3, 4, 7), Record(kNan, 4, 1)}, '.', false},
      {"an infinite key", {Record(3, -kInf, 7)}, '.', false},
      {"an infinite value", {Record(3, 4, kInf)}, '.', false},
      {"a value whose text overflows", {Record(3, 4, 1.7976931348623157e308)}, '.', false},
      {"a key of 2^53", {Record(twoTo53, 4, 7)}, '.', false},
      {"a key beyond 2^63", {Record(3, 1e19, 7)}, '.', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpectRowsOfTheScan(c.records, c.separator), c.rows);
  }
}

// A NaN that the key-order load drops with its record (a repeated key) leaves the rows alone, as
// it leaves the table.
TEST(TableRows, ARecordThatTheLoadDropsIsNotRead) {
  EXPECT_TRUE(ExpectRowsOfTheScan({Record(3, 4, 7), Record(3, 4, kNan, kInf)}, '.'));
}

// Doubles of every kind: whole and not, at most 15 digits and up to 17, of all magnitudes up to
// 1e300, subnormals and zeros of both signs, many keys repeated; under '.' and ','.
TEST(TableRows, AreTheScansRowsForRandomDoublesOfMixedKinds) {
  std::mt19937_64 random(53);
  std::uniform_int_distribution<int> kind(0, 7);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-1074, 996);
  std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
  const auto value = [&](bool key) {
    switch (kind(random)) {
      case 0:
        return std::round(unit(random) * 1e6);
      case 1:
        return std::round(unit(random) * 1e8) / 100;  // two decimals
      case 2:
        return unit(random) * 1e6;  // 17 digits
      case 3:
        return std::ldexp(unit(random), exponent(random) / (key ? 21 : 1));
      case 4: {
        // Any bit pattern of a finite double below 2^997 (or 2^47 for a key)
        const std::uint64_t e =
            std::uniform_int_distribution<std::uint64_t>(0, key ? 1069 : 2019)(random);
        const std::uint64_t bits =
            (random() & (std::uint64_t{1} << 63)) | e << 52 | mantissa(random);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
      }
      case 5:
        return std::ldexp(std::round(unit(random) * 1e6), -1074);  // subnormal
      case 6:
        return random() % 2 == 0 ? 0.0 : -0.0;
      default:
        return std::round(unit(random) * 3);  // a few keys, repeated
    }
  };
  for (const char separator : {'.', ','}) {
    for (int table = 0; table < 4; ++table) {
      SCOPED_TRACE(std::string(1, separator) + " table " + std::to_string(table));
      std::vector<PointRecord> records;
      for (int i = 0; i < 1500; ++i) {
        records.push_back(
            Record(value(true), value(true), value(false), value(false), value(false)));
      }
      EXPECT_TRUE(ExpectRowsOfTheScan(records, separator));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
