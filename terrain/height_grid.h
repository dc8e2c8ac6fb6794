#pragma once

#include <cstddef>
#include <vector>

// A north-up raster of heights in metres above sea level, every cell with a value. Cell (i, j),
// 0 ≤ i < nx from west to east and 0 ≤ j < ny in the order of the raster's rows, covers the grid
// coordinates u ∈ [i, i+1), v ∈ [j, j+1); a point of the CRS is at u = (x − x0)/dx,
// v = (y − y0)/dy. For a geographic grid x and y are longitude and latitude in degrees.
struct HeightGrid {
  int nx = 0, ny = 0;
  bool geographic = false;
  double x0 = 0, y0 = 0;    // the outer corner of cell (0, 0)
  double dx = 1, dy = -1;   // the step of a column and of a row (dy < 0 for rows from the north)
  std::vector<float> heights;  // row after row: (i, j) at j·nx + i

  float At(int i, int j) const { return heights[static_cast<std::size_t>(j) * nx + i]; }
};
