#pragma once

#include <optional>
#include <vector>

// The range of values that a colour map or a histogram spans. `low` may equal `high` when every
// value is the same; a colour map then gives everything its middle colour.
struct ValueRange {
  double low = 0;
  double high = 0;
};

// The robust range of a sample: its 2nd to its 98th percentile (interpolated like the quartiles),
// so that a few wild values do not wash out the colours of the rest. Nothing for an empty sample.
std::optional<ValueRange> RobustRange(std::vector<double> values);

// Where a finite `value` lies in a range with high > low: 0 at low, 1 at high, below 0 or above 1
// outside it (infinite only far outside it). Never a NaN, even where high - low or value - low
// exceeds the largest double.
double RangeFraction(double value, const ValueRange& range);
