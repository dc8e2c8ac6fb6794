#pragma once

#include <QRgb>
#include <optional>
#include <vector>

// The range of values that a colour map spans. `low` may equal `high` when every value is the same;
// everything then takes the middle colour.
struct ValueRange {
  double low = 0;
  double high = 0;
};

// The robust range of a sample: its 2nd to its 98th percentile (interpolated like the quartiles),
// so that a few wild values do not wash out the colours of the rest. Nothing for an empty sample.
std::optional<ValueRange> RobustRange(std::vector<double> values);

// The entry (0 to 255) of the colour map for `value`: the range split into 256 equal parts, values
// below or above it taking the end entries.
int ColourIndex(double value, const ValueRange& range);

// The viridis colour of an entry, and of a value over a range.
QRgb ViridisColour(int index);
QRgb ColourFor(double value, const ValueRange& range);
