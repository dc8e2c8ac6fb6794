#pragma once

#include <QRgb>

#include "view/value_range.h"

// The entry (0 to 255) of the colour map for `value`: the range split into 256 equal parts, values
// below or above it taking the end entries.
int ColourIndex(double value, const ValueRange& range);

// The viridis colour of an entry, and of a value over a range.
QRgb ViridisColour(int index);
QRgb ColourFor(double value, const ValueRange& range);
