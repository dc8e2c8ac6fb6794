#pragma once

#include <cstdint>

#include "terrain/height_grid.h"

// Synthetic rugged relief for the terrain benchmarks and the synthetic survey: fractal hills (a
// sum of octaves of smooth random waves, amplitude falling with wavelength) and a volcano (a
// steep cone with a crater), on a projected grid of square cells, with a sea where the hills
// fall below sea level when `seaLevelShareM` lowers them.
struct RuggedTerrainShape {
  int cells = 1000;           // per side
  double cellM = 30;
  double x0 = 400000, y0 = 7400000;  // the grid's north-west corner
  double hillsM = 900;        // the hills' amplitude
  double volcanoM = 1600;     // the cone's height above the hills
  double volcanoSlope = 0.32; // its flank, height per distance (18°)
  double baseM = 600;         // the mean ground
  std::uint32_t seed = 27;
};

HeightGrid RuggedTerrain(const RuggedTerrainShape& shape);
