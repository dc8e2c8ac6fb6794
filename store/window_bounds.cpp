#include "store/window_bounds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "store/sqlite_db.h"
#include "store/sqlite_query.h"

namespace {

constexpr double kRelativeMargin = 0x1p-40;
// The margin at zero: four of the smallest subnormals.
constexpr double kZeroMargin = 4 * std::numeric_limits<double>::denorm_min();

constexpr std::string_view kSelect = "select ";

}  // namespace

BoundResolver::BoundResolver() = default;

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
  sql.reserve(kSelect.size() + text.size());
  sql.append(kSelect).append(text);
  SqliteQuery query = db_->RunQuery(sql.c_str());
  ++questionCount_;
  const SqliteColumnType type = query.AtEnd() ? SqliteColumnType::Null : query.ColumnType(0);
  const bool numeric = type == SqliteColumnType::Float || type == SqliteColumnType::Integer;
  const double value = numeric ? query.ColumnDouble(0) : std::numeric_limits<double>::quiet_NaN();
  query.Finalize();
  if (!(value >= bound.low && value <= bound.high)) {
    marginBroken_ = true;
    char message[kBoundTextCapacity + 160];
    std::snprintf(message, sizeof message,
                  "SQLite reads the window bound %.*s as %.17g, outside its margin [%.17g, %.17g]",
                  static_cast<int>(text.size()), text.data(), value, bound.low, bound.high);
    throw BoundMarginError(message);
  }
  memo_.emplace(text, value);
  return value;
}
