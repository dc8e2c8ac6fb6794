#include "store/point_table.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "points/parse_locale_number.h"
#include "store/window_bounds.h"

namespace {

constexpr const char* kSchema =
    "create table xyz (x number, y number, nte number, faa number, pom number, PRIMARY KEY (x,y));";
constexpr const char* kBeginTransaction = "begin transaction;";
constexpr const char* kInsert = "insert or ignore into xyz values (?, ?, ?, ?, ?);";
constexpr const char* kCommitTransaction = "commit transaction;";

// The window query format "select x,y,nte,faa,pom from xyz where x >=%lf and x <=%lf and y >=%lf
// and y <= %lf\n", cut at its four conversions.
constexpr std::string_view kWindowParts[] = {
    "select x,y,nte,faa,pom from xyz where x >=", " and x <=", " and y >=", " and y <= ", "\n"};

constexpr std::size_t WindowQueryCapacity() {
  std::size_t size = 4 * kBoundTextCapacity + 1;  // the terminating zero
  for (const std::string_view part : kWindowParts) {
    size += part.size();
  }
  return size;
}

// Holds the window query of any four bounds, so a text never needs cutting.
using WindowQueryBuffer = char[WindowQueryCapacity()];

// Writes the window query with its terminating zero into `buffer` and returns its length.
std::size_t ComposeWindowQuery(WindowQueryBuffer& buffer, double x, double y, double r) {
  const WindowBounds window = WindowBoundsAround(x, y, r);
  const double bounds[4] = {window.xLow, window.xHigh, window.yLow, window.yHigh};
  char* out = buffer;
  for (int i = 0; i < 4; ++i) {
    out += kWindowParts[i].copy(out, kWindowParts[i].size());
    out = WriteBoundLiteral(out, bounds[i]);
  }
  out += kWindowParts[4].copy(out, kWindowParts[4].size());
  *out = '\0';
  return static_cast<std::size_t>(out - buffer);
}

// Whether some decimal of at most 15 significant digits converts to `v`, a normal double: then its
// shortest round-trip decimal has at most 15 digits.
bool HasFifteenDigitDecimal(double v) {
  // The quick test, which settles the usual survey values: with a = m / 10^k for an integer m
  // below 10^15 and k in 0 … 22, both operands are exact doubles and the quotient rounds once, so
  // the decimal m·10^-k converts to a. k is the largest that keeps a·10^k below 10^15; m is then
  // a's 15-digit decimal whenever it has one, as a lies within half an ulp of that decimal.
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr double kMaxMantissa = 1e15;
  const double a = std::fabs(v);
  if (a >= 1e-7 && a < kMaxMantissa) {
    // With 2^e2 <= a < 2^(e2+1) and e10 = floor(e2·log10 2), which the multiply and shift give
    // exactly for these exponents (-24 … 49), 10^e10 <= a < 10^(e10+2): a·10^(14-e10) lies in
    // [10^14, 10^16), and one step down at most brings it below 10^15. k stays in 0 … 22.
    const int e2 = static_cast<int>(std::bit_cast<std::uint64_t>(a) >> 52) - 1023;
    int k = 14 - ((e2 * 78913) >> 18);
    if (a * kPowersOfTen[k] >= kMaxMantissa) --k;
    // Below 2^50 the sum is exact and truncation rounds half up.
    const double m = static_cast<double>(static_cast<std::int64_t>(a * kPowersOfTen[k] + 0.5));
    if (m < kMaxMantissa && m / kPowersOfTen[k] == a) return true;
  }
  // Any other magnitude, or a miss: the shortest round-trip decimal (std::to_chars without a
  // precision) and its digit count.
  char text[32];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  int digits = 0;
  for (const char* c = text; c != written.ptr && *c != 'e'; ++c) {
    if (*c >= '0' && *c <= '9') ++digits;
  }
  return digits <= 15;
}

}  // namespace

double ReadColumnAsText(const SqliteQuery& query, int column, char decimalSeparator) {
  const char* const text = query.ColumnText(column);
  return ConvertStoredText(text != nullptr ? text : "", decimalSeparator);
}

// SQLite renders a real with '.'; under a comma locale the text is converted as the point file's
// fields are, so the '.' becomes ',' first. Short texts (all that SQLite renders for a number) are
// rewritten on the stack.
double ConvertStoredText(std::string_view view, char decimalSeparator) {
  if (decimalSeparator != ',') {
    return ParseLocaleNumberOrThrow(view, decimalSeparator);
  }
  char shortText[64];
  std::string longText;
  char* rewritten = shortText;
  if (view.size() > sizeof shortText) {
    longText.resize(view.size());
    rewritten = longText.data();
  }
  for (std::size_t i = 0; i < view.size(); ++i) {
    rewritten[i] = view[i] == '.' ? ',' : view[i];
  }
  return ParseLocaleNumberOrThrow(std::string_view(rewritten, view.size()), ',');
}

bool RealReadsAsItself(double value) {
  return std::isnormal(value) && HasFifteenDigitDecimal(value);
}

namespace {

// The value that ReadColumnAsText gives, without SQLite's rendering where the outcome is known:
// - An integer's text is its digits, which convert to the nearest double, ties to even, just as
//   ColumnDouble turns the integer into a double.
// - A normal real v whose shortest round-trip decimal has at most 15 significant digits is
//   rendered as that decimal, which converts back to v: v lies within half an ulp (under
//   1.2e-16·v) of it, so at least 3.8e-16·v away from any boundary of 15-digit rounding, while
//   SQLite's rendering in long double arithmetic errs by less than 1e-16·v (its inexact scale
//   1e100 by 1.6e-17 each time). Checked against SQLite 3.40 on tens of millions of values.
//   Zero ("-0.0" renders as "0.0"), subnormals (rendered with errors that exceed their ulp),
//   infinities and longer reals go through the text.
// Under ',' the text converts as under '.', so both take the shortcut; any other separator keeps
// the text, on which a non-integer fails.
double ReadValue(const SqliteQuery& query, int column, char decimalSeparator) {
  if (decimalSeparator == '.' || decimalSeparator == ',') {
    const SqliteColumnType type = query.ColumnType(column);
    if (type == SqliteColumnType::Integer) return query.ColumnDouble(column);
    if (type == SqliteColumnType::Float) {
      const double value = query.ColumnDouble(column);
      if (RealReadsAsItself(value)) return value;
    }
  }
  return ReadColumnAsText(query, column, decimalSeparator);
}

}  // namespace

SqliteStatement OpenPointTable(SqliteDb& db) {
  db.OpenDatabase(":memory:");
  db.ExecuteSql(kSchema);
  return ReopenLoad(db);
}

SqliteStatement ReopenLoad(SqliteDb& db) {
  db.ExecuteSql(kBeginTransaction);
  return db.PrepareStatement(kInsert);
}

void AddPoint(SqliteStatement& insert, const PointRecord& record) {
  insert.BindDouble(1, record.x);
  insert.BindDouble(2, record.y);
  insert.BindDouble(3, record.nte);
  insert.BindDouble(4, record.faa);
  insert.BindDouble(5, record.pom);
  insert.ExecuteUpdate();
  insert.Reset();
}

void FinishLoad(SqliteDb& db, SqliteStatement& insert) {
  insert.Finalize();
  db.ExecuteSql(kCommitTransaction);
}

std::string WindowQueryText(double x, double y, double outerRadiusM) {
  WindowQueryBuffer buffer;
  const std::size_t length = ComposeWindowQuery(buffer, x, y, outerRadiusM);
  return std::string(buffer, length);
}

SqliteQuery QueryWindow(SqliteDb& db, double x, double y, double outerRadiusM) {
  WindowQueryBuffer buffer;
  ComposeWindowQuery(buffer, x, y, outerRadiusM);
  return db.RunQuery(buffer);
}

NeighbourRow ReadNeighbour(SqliteQuery& query, char decimalSeparator) {
  NeighbourRow row;
  row.x = ReadValue(query, 0, decimalSeparator);
  row.y = ReadValue(query, 1, decimalSeparator);
  row.nte = ReadValue(query, 2, decimalSeparator);
  row.faa = ReadValue(query, 3, decimalSeparator);
  row.pom = ReadValue(query, 4, decimalSeparator);
  return row;
}

void ClosePointTable(SqliteDb& db) { db.CloseDatabase(); }
