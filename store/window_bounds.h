#pragma once

#include <cfloat>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SqliteDb;

// The bounds of a window as SQLite sees them, without asking SQLite about every bound.
//
// The window select carries its four bounds as "%lf" literals (six decimals, classic locale), and
// SQLite turns each literal into a double by its own text-to-real conversion. That conversion is
// not correctly rounded: SQLite 3.40 gives "8190845.510274" the value 8190845.5102740005 and
// "418.683211" the value 418.68321100000003, one ulp above the nearest double, for about one
// literal in eight thousand; later releases convert by another algorithm. A row belongs to a
// window exactly when its stored x and y pass the comparisons against SQLite's doubles, so only
// the linked SQLite can say where an edge lies, and it is asked, through "select <literal>",
// whenever a value comes close enough to an edge for the answer to matter.
//
// "Close enough" is the margin [low, high] around the correctly rounded value `fast` of the
// literal: fast ∓ |fast|·2^-40, which is 2^12 to 2^13 ulps of fast on each side. Any sane
// text-to-real conversion lies far inside it:
// - a correctly rounded one errs by half an ulp (2^-53 relative);
// - SQLite 3.40 keeps the first 18 or 19 significant digits (dropping at most 10^-17 relative),
//   then scales by powers of ten in long double or double steps: a few ulps at worst, even for
//   exponents of 300 (measured: never more than one ulp on a million literals);
// - later releases use double-double arithmetic, within an ulp or so.
// That is a factor of a thousand above the worst of these. At zero the relative part vanishes:
// the only literals there are "0.000000" and "-0.000000", whose value is zero under any
// conversion, and the margin is four of the smallest subnormals on each side. The smallest
// non-zero literal is 0.000001, where the relative part applies again.
//
// A stored coordinate outside the margin is decided without SQLite; one inside it costs one
// question per distinct literal, answered from a memo afterwards. On survey data with decimals
// that happens rarely, except where points sit exactly on window edges (gridded surveys), whose
// few distinct edge texts repeat from point to point.
//
// Should SQLite ever answer outside the margin, decisions made earlier without asking may be
// wrong: SqliteValue then throws BoundMarginError (and MarginBroken() stays true), so the run can
// abandon this route instead of going on silently. As SQLite is asked only about literals near
// stored values, the margin is also checked once per process, before the first resolver starts,
// on a fixed set of literals of every kind (MarginCheckBounds); a linked SQLite that reads one of
// them outside its margin is never relied on.

// The four bounds of a point's window, x − R, x + R, y − R and y + R, each computed as a double.
// A bound beyond the range of a double is infinite.
struct WindowBounds {
  double xLow;
  double xHigh;
  double yLow;
  double yHigh;
};

inline WindowBounds WindowBoundsAround(double x, double y, double radiusM) noexcept {
  return {x - radiusM, x + radiusM, y - radiusM, y + radiusM};
}

// "%lf" of any finite double: a sign, up to 309 integer digits, the point and six decimals.
inline constexpr std::size_t kBoundTextCapacity = 1 + (DBL_MAX_10_EXP + 1) + 1 + 6;

// Writes `bound` at `out` as "%lf" writes it in the classic locale (six decimals, rounded, '.' as
// the separator), whatever locale the process is in, and returns the end of the text; no zero is
// added. `out` must have room for kBoundTextCapacity characters. A non-finite bound is written as
// std::to_chars writes it ("inf", "-inf", "nan"), which fits.
char* WriteBoundLiteral(char* out, double bound);

// One bound of a window as the window select writes it.
struct SqliteBound {
  double fast;  // the correctly rounded value of `text`
  double low;   // SQLite's value of `text` lies in [low, high]
  double high;
  std::size_t length;                 // of `text`, without its terminating zero
  char text[kBoundTextCapacity + 1];  // the literal exactly as in the window select, then a zero

  std::string_view Text() const noexcept { return {text, length}; }
};

// SQLite's value of a literal lay outside the margin of its bound: the fast route cannot be
// trusted and must be abandoned.
class BoundMarginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns window bounds into SqliteBounds and answers the questions about them that need SQLite.
// One per thread: it owns a private ":memory:" connection, opened at the first question, on which
// each literal is prepared as "select <literal>" from the very text the window select holds.
// Answers are memoised by text. Never copied.
class BoundResolver {
 public:
  // The first resolver of the process checks the margin of every literal of MarginCheckBounds
  // on a connection of its own. Throws BoundMarginError when a literal fails the check (every
  // later resolver then throws it too), SqliteException when SQLite fails.
  BoundResolver();
  BoundResolver(const BoundResolver&) = delete;
  BoundResolver& operator=(const BoundResolver&) = delete;
  ~BoundResolver();

  // The bound as the window select writes it: the text of WriteBoundLiteral, its value by
  // std::from_chars, the margin.
  // Throws std::domain_error for an infinite or NaN bound, which has no literal.
  static SqliteBound Make(double bound);

  // SQLite's own double of the literal `bound.text`. Throws BoundMarginError when it lies outside
  // [bound.low, bound.high], and SqliteException when SQLite fails.
  double SqliteValue(const SqliteBound& bound);

  // Whether any answer has fallen outside its margin.
  bool MarginBroken() const noexcept { return marginBroken_; }
  // How many literals SQLite has been asked about (the memo answers the rest).
  std::size_t QuestionCount() const noexcept { return questionCount_; }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };

  std::unique_ptr<SqliteDb> db_;  // opened at the first question
  std::unordered_map<std::string, double, TextHash, std::equal_to<>> memo_;
  bool marginBroken_ = false;
  std::size_t questionCount_ = 0;
};

// The bounds whose literals the first resolver checks: short ones and survey coordinates ± radii,
// literals of 17 significant digits, of about 300 digits, near both ends of the double range,
// tiny and subnormal bounds (written as zeros or a few millionths), and the literals that SQLite
// 3.40 reads an ulp off. A few hundred, the same in every process.
std::vector<double> MarginCheckBounds();

// The first literal of MarginCheckBounds whose value by `sqliteValue` lies outside its margin, as
// the message of a BoundMarginError; empty when there is none.
std::string FirstMarginFailure(const std::function<double(std::string_view literal)>& sqliteValue);

// Whether SQLite's comparison "c >= bound" holds, c being a stored coordinate (an integer stored
// by SQLite compares as the double it came from). SQLite is asked only when c lies in the margin.
// A NaN c (a NULL in SQLite) passes no comparison.
inline bool AtLeast(double c, const SqliteBound& bound, BoundResolver& resolver) {
  if (!(c >= bound.low)) return false;
  if (c >= bound.high) return true;
  return c >= resolver.SqliteValue(bound);
}

// Whether SQLite's comparison "c <= bound" holds, as AtLeast.
inline bool AtMost(double c, const SqliteBound& bound, BoundResolver& resolver) {
  if (!(c <= bound.high)) return false;
  if (c <= bound.low) return true;
  return c <= resolver.SqliteValue(bound);
}
