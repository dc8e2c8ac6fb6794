#include "store/window_bounds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/sqlite_db.h"
#include "store/sqlite_query.h"

namespace {

constexpr double kRelativeMargin = 0x1p-40;
// The margin at zero: four of the smallest subnormals.
constexpr double kZeroMargin = 4 * std::numeric_limits<double>::denorm_min();

constexpr std::string_view kSelect = "select ";

// SQLite's double of `literal`, asked as "select <literal>" (built in `sql`) on `db`; NaN when the
// answer is no number.
double SelectLiteral(SqliteDb& db, std::string& sql, std::string_view literal) {
  sql.clear();
  sql.reserve(kSelect.size() + literal.size());
  sql.append(kSelect).append(literal);
  SqliteQuery query = db.RunQuery(sql.c_str());
  const SqliteColumnType type = query.AtEnd() ? SqliteColumnType::Null : query.ColumnType(0);
  const bool numeric = type == SqliteColumnType::Float || type == SqliteColumnType::Integer;
  const double value = numeric ? query.ColumnDouble(0) : std::numeric_limits<double>::quiet_NaN();
  query.Finalize();
  return value;
}

std::string MarginMessage(const SqliteBound& bound, double value) {
  char message[kBoundTextCapacity + 160];
  std::snprintf(message, sizeof message,
                "SQLite reads the window bound %.*s as %.17g, outside its margin [%.17g, %.17g]",
                static_cast<int>(bound.length), bound.text, value, bound.low, bound.high);
  return message;
}

}  // namespace

std::vector<double> MarginCheckBounds() {
  std::vector<double> bounds;
  const auto withBothSigns = [&bounds](double bound) {
    bounds.push_back(bound);
    bounds.push_back(-bound);
  };
  // Short literals: powers of ten, halves, radii, millionths.
  for (double power = 1e-6; power < 1e23; power *= 10) {
    withBothSigns(power);
    withBothSigns(power * 5);
  }
  for (const double radius : {250.0, 1000.0, 5000.0, 0.5}) withBothSigns(radius);
  // Survey coordinates with six and with two decimals, minus and plus a radius.
  for (int i = 1; i <= 20; ++i) {
    const double x = 500000.0 + i * 37183.179213;
    const double y = 5000000.0 + i * 271828.182845;
    withBothSigns(x - 1000);
    withBothSigns(x + 5000);
    withBothSigns(std::round(y * 100) / 100 + 1000);
  }
  // 17 significant digits (eleven integer digits) and more, from a fixed sequence.
  std::uint64_t state = 0x9e3779b97f4a7c15;
  const auto next = [&state] {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return state >> 11;  // 53 bits
  };
  for (int i = 0; i < 40; ++i) {
    const double mantissa = static_cast<double>(next()) * 0x1p-53;  // [0, 1)
    withBothSigns(1e10 + mantissa * 9e10);
  }
  // About 300 integer digits, and the ends of the double range.
  for (int i = 0; i < 20; ++i) {
    withBothSigns((1 + static_cast<double>(next()) * 0x1p-53 * 9) * 1e299);
  }
  const double largest = std::numeric_limits<double>::max();
  withBothSigns(largest);
  withBothSigns(std::nextafter(largest, 0.0));
  withBothSigns(1.7e308);
  withBothSigns(1e308);
  withBothSigns(0x1p1023);
  // Tiny and subnormal bounds, and those around half a millionth.
  withBothSigns(0.0);
  withBothSigns(std::numeric_limits<double>::denorm_min());
  withBothSigns(std::numeric_limits<double>::min());
  withBothSigns(std::nextafter(std::numeric_limits<double>::min(), 0.0));
  withBothSigns(4e-7);
  withBothSigns(5e-7);
  withBothSigns(6e-7);
  withBothSigns(1.5e-6);
  // Read an ulp off by SQLite 3.40.
  withBothSigns(8190845.510274);
  withBothSigns(418.683211);
  return bounds;
}

std::string FirstMarginFailure(const std::function<double(std::string_view literal)>& sqliteValue) {
  for (const double bound : MarginCheckBounds()) {
    const SqliteBound literal = BoundResolver::Make(bound);
    const double value = sqliteValue(literal.Text());
    if (!(value >= literal.low && value <= literal.high)) return MarginMessage(literal, value);
  }
  return {};
}

BoundResolver::BoundResolver() {
  // Once per process; a check that SQLite fails is made again by the next resolver.
  static const std::string failure = [] {
    SqliteDb db;
    db.OpenDatabase(":memory:");
    std::string sql;
    return FirstMarginFailure(
        [&db, &sql](std::string_view literal) { return SelectLiteral(db, sql, literal); });
  }();
  if (!failure.empty()) throw BoundMarginError(failure);
}

BoundResolver::~BoundResolver() = default;

char* WriteBoundLiteral(char* out, double bound) {
  // std::to_chars with six fixed decimals writes exactly what "%lf" writes in the classic locale.
  const std::to_chars_result written =
      std::to_chars(out, out + kBoundTextCapacity, bound, std::chars_format::fixed, 6);
  if (written.ec != std::errc()) {
    throw std::length_error("window bound longer than its text");  // ruled out by its size
  }
  return written.ptr;
}

SqliteBound BoundResolver::Make(double bound) {
  if (!std::isfinite(bound)) {
    throw std::domain_error("a window bound must be finite");
  }
  SqliteBound result;
  char* const end = WriteBoundLiteral(result.text, bound);
  result.length = static_cast<std::size_t>(end - result.text);
  *end = '\0';
  // The value of the text, not `bound`: the text is all that SQLite sees.
  const std::from_chars_result read =
      std::from_chars(result.text, end, result.fast, std::chars_format::fixed);
  if (read.ec != std::errc() || read.ptr != end) {
    throw std::logic_error("window bound text does not read back");  // a fixed decimal always does
  }
  // 2^12 to 2^13 ulps of `fast`; the rounding of the two sums moves them by half an ulp at most.
  const double width = std::max(std::fabs(result.fast) * kRelativeMargin, kZeroMargin);
  result.low = result.fast - width;
  result.high = result.fast + width;
  return result;
}

double BoundResolver::SqliteValue(const SqliteBound& bound) {
  const std::string_view text = bound.Text();
  if (const auto known = memo_.find(text); known != memo_.end()) {
    return known->second;
  }
  if (db_ == nullptr) {
    auto db = std::make_unique<SqliteDb>();
    db->OpenDatabase(":memory:");
    db_ = std::move(db);
  }
  std::string sql;
  const double value = SelectLiteral(*db_, sql, text);
  ++questionCount_;
  if (!(value >= bound.low && value <= bound.high)) {
    marginBroken_ = true;
    throw BoundMarginError(MarginMessage(bound, value));
  }
  memo_.emplace(text, value);
  return value;
}
