#include "view/value_range.h"

#include <algorithm>
#include <cmath>

#include "results/result_statistics.h"

std::optional<ValueRange> RobustRange(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  return ValueRange{SortedQuantile(values, 0.02), SortedQuantile(values, 0.98)};
}

double RangeFraction(double value, const ValueRange& range) {
  const double span = range.high - range.low;
  const double offset = value - range.low;
  if (std::isfinite(span) && std::isfinite(offset)) return offset / span;
  // Differences beyond the largest double: halved, they fit, and halving numbers this large is
  // exact.
  return (value / 2 - range.low / 2) / (range.high / 2 - range.low / 2);
}
