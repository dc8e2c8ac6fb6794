/*
 * Turns a value into a viridis colour in two steps, first an index into the colour table, then
 * that entry's channels scaled from 0..1 to 0..255.
 */
#include "view/colour_scale.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "view/viridis.h"

int ColourIndex(double value, const ValueRange& range) {
  constexpr int kEntries = static_cast<int>(kViridis.size());
  // An empty or reversed range has no fraction to take, so everything gets the middle entry.
  if (!(range.high > range.low)) return kEntries / 2;
  const double t = RangeFraction(value, range);
  if (!(t > 0)) return 0;  // also a value that is not a number
  if (t >= 1) return kEntries - 1;
  return std::min(static_cast<int>(t * kEntries), kEntries - 1);
}

QRgb ViridisColour(int index) {
  const auto& entry = kViridis[static_cast<std::size_t>(std::clamp(index, 0, 255))];
  const auto channel = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  return qRgb(channel(entry[0]), channel(entry[1]), channel(entry[2]));
}

QRgb ColourFor(double value, const ValueRange& range) {
  return ViridisColour(ColourIndex(value, range));
}
