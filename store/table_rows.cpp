#include "store/table_rows.h"

#include <sqlite3.h>

#include <cmath>
#include <cstddef>

#include "points/conversion_error.h"
#include "store/key_order_load.h"
#include "store/point_table.h"

namespace {

constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
constexpr double kInt64Limit = 9223372036854775808.0;      // 2^63

// Whether a double bound into a column of numeric affinity is stored as an INTEGER: SQLite 3.40
// keeps a real that is a whole number strictly between -2^63 and 2^63 as that integer (-0.0 as
// 0), any other as the REAL itself.
bool StoredAsInteger(double v) { return v > -kInt64Limit && v < kInt64Limit && std::trunc(v) == v; }

// The value that ReadNeighbour reads back from a column into which `v` was bound, as ReadValue
// decides it under '.' or ','; nothing for a NULL or a text that does not convert, where the scan
// would throw.
std::optional<double> ReadBack(double v, char decimalSeparator) {
  // A NaN is bound as NULL, whose empty text converts to nothing.
  if (std::isnan(v)) return std::nullopt;
  // ColumnDouble of the integer: the double itself, as it is whole and below 2^63; -0.0 reads 0.
  if (StoredAsInteger(v)) return v + 0.0;
  if (RealReadsAsItself(v)) return v;
  // The text that sqlite3_column_text gives for a REAL: SQLite's own "%!.15g", by the same
  // formatter.
  char text[64];
  sqlite3_snprintf(sizeof text, text, "%!.15g", v);
  try {
    return ConvertStoredText(text, decimalSeparator);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

}  // namespace

// Why these are the scan's rows. With every key finite and below 2^53 in magnitude, a key stored
// as an integer is its double exactly, and SQLite's comparison of keys is that of the doubles (see
// key_order_load.cpp): AddPointsInKeyOrder sends the first record of each key in ascending key
// order, and so the scan in rowid order reads them in that order. The index takes a stored key as
// its double, an integer turned into the double it came from (-0.0 into 0.0) and a real as itself.
// AddPoint in file order leaves the same rows, so its table's scan, sorted by key, does too.
std::optional<TableRows> TableRowsOf(const std::vector<PointRecord>& records,
                                     char decimalSeparator) {
  if (decimalSeparator != '.' && decimalSeparator != ',') return std::nullopt;
  for (const PointRecord& record : records) {
    if (!(std::fabs(record.x) < kExactIntegerLimit && std::fabs(record.y) < kExactIntegerLimit)) {
      return std::nullopt;
    }
  }
  const std::vector<std::size_t> first = FirstRecordOfEachKey(records);
  TableRows rows;
  rows.xs.reserve(first.size());
  rows.ys.reserve(first.size());
  rows.values.reserve(first.size());
  // Key order is rarely file order: each record is far from the one before, so it is fetched
  // ahead.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i + kAhead < first.size()) __builtin_prefetch(&records[first[i + kAhead]]);
    const PointRecord& record = records[first[i]];
    const std::optional<double> x = ReadBack(record.x, decimalSeparator);
    const std::optional<double> y = ReadBack(record.y, decimalSeparator);
    const std::optional<double> nte = ReadBack(record.nte, decimalSeparator);
    const std::optional<double> faa = ReadBack(record.faa, decimalSeparator);
    const std::optional<double> pom = ReadBack(record.pom, decimalSeparator);
    if (!x || !y || !nte || !faa || !pom) return std::nullopt;
    rows.xs.push_back(record.x + 0.0);
    rows.ys.push_back(record.y + 0.0);
    rows.values.push_back({*x, *y, *nte, *faa, *pom});
  }
  return rows;
}
