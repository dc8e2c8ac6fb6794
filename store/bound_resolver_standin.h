/*
 * Rounds a bound to six decimals as text and lets SQLite turn that text into the double that
 * AtLeast and AtMost compare with.
 */
#pragma once

// Temporary: the bound resolver's interface, answered by asking SQLite for every bound. Replaced
// by store/window_bounds.h.

#include <charconv>
#include <cfloat>
#include <stdexcept>
#include <string>

#include "store/sqlite_db.h"

struct SqliteBound {
  double fast = 0;
  double low = 0;
  double high = 0;
  std::string text;
};

class BoundResolver {
 public:
  BoundResolver() { db_.OpenDatabase(":memory:"); }

  SqliteBound Make(double bound) {
    // The largest double needs 309 digits, a sign, a point and six decimals: 317 characters,
    // within the 324 here.
    char buffer[DBL_MAX_10_EXP + 16];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, bound, std::chars_format::fixed, 6);
    if (written.ec != std::errc()) throw std::length_error("bound text");
    SqliteBound result;
    result.text.assign(buffer, written.ptr);
    const double value = SqliteValue(result);
    // With low equal to high, the comparisons below reach their query only when c is NaN.
    result.fast = result.low = result.high = value;
    return result;
  }

  double SqliteValue(const SqliteBound& bound) {
    // The text stands as a literal in the statement, so 0.1234567 is read as 0.123457.
    SqliteQuery query = db_.RunQuery(("select " + bound.text).c_str());
    const double value = query.ColumnDouble(0);
    query.Finalize();
    return value;
  }

 private:
  SqliteDb db_;
};

inline bool AtLeast(double c, const SqliteBound& b, BoundResolver& r) {
  if (c >= b.high) return true;
  if (c < b.low) return false;
  // Between low and high only SQLite's own value decides.
  return c >= r.SqliteValue(b);
}

inline bool AtMost(double c, const SqliteBound& b, BoundResolver& r) {
  if (c <= b.low) return true;
  if (c > b.high) return false;
  return c <= r.SqliteValue(b);
}
