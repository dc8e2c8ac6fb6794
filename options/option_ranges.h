#pragma once

// The ranges that the programs' options of distance and density accept, shown in --help.

// The largest radius or spacing in metres: half the Earth's circumference. A radius beyond it
// reaches past any projected survey and prints as a number of hundreds of digits.
inline constexpr double kMaxRadiusM = 2e7;
inline constexpr char kMaxRadiusText[] = "20000000";

// The densities that rocks near the surface can have, in g/cm3, from dry porous sediment to the
// densest common crystalline rocks (the pictures colour d and the field over the same range).
inline constexpr double kRockDensityMin = 1.5;
inline constexpr double kRockDensityMax = 3.4;
inline constexpr char kRockDensityRangeText[] = "1.5 to 3.4";
