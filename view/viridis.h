#pragma once

#include <array>

// The viridis colour map: 256 colours (red, green, blue in 0 to 1), index 0 the lowest value.
extern const std::array<std::array<double, 3>, 256> kViridis;
