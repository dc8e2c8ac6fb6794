/*
 * Computes robust ranges and positions within them with the helpers of results/numeric.h.
 */
#include "view/value_range.h"

#include <algorithm>

#include "results/numeric.h"

std::optional<ValueRange> RobustRange(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  // Sorts the function's own copy, so the caller's order stays.
  std::sort(values.begin(), values.end());
  return ValueRange{SortedQuantile(values, 0.02), SortedQuantile(values, 0.98)};
}

double RangeFraction(double value, const ValueRange& range) {
  return FractionBetween(value, range.low, range.high);
}
