/*
 * Builds a repeatable synthetic relief: random sine waves are drawn first from one seeded
 * generator, then each cell centre sums them all and adds a cone with a crater. Run time therefore
 * grows with the cell count times the wave count.
 */
#include "bench/rugged_terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

HeightGrid RuggedTerrain(const RuggedTerrainShape& shape) {
  HeightGrid grid;
  grid.nx = grid.ny = shape.cells;
  grid.x0 = shape.x0;
  grid.y0 = shape.y0;
  grid.dx = shape.cellM;
  // Negative because row 0 is the northern edge; y in the loops below counts metres southward from
  // y0.
  grid.dy = -shape.cellM;
  const double side = shape.cells * shape.cellM;
  struct Wave {
    double kx, ky, phase, amplitude;
  };
  std::mt19937 random(shape.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Wave> waves;
  // Octaves from the survey's size down to four cells, amplitude ∝ wavelength^0.8, a few waves
  // of random direction each.
  double total = 0;
  // With 1000 cells of 30 m, wavelengths run from 20000 m down to just above 120 m: 8 octaves, 32
  // waves.
  for (double wavelength = side / 1.5; wavelength > 4 * shape.cellM; wavelength /= 1.9) {
    for (int k = 0; k < 4; ++k) {
      const double angle = 2 * std::numbers::pi * unit(random);
      const double wavenumber = 2 * std::numbers::pi / wavelength;
      const double amplitude = std::pow(wavelength / side, 0.8);
      waves.push_back({wavenumber * std::cos(angle), wavenumber * std::sin(angle),
                       2 * std::numbers::pi * unit(random), amplitude});
      total += amplitude;
    }
  }
  // terrain_bench.cpp repeats these two fractions to put a station on the volcano, so change them
  // together.
  const double cx = 0.45 * side, cy = 0.55 * side;
  grid.heights.resize(static_cast<std::size_t>(shape.cells) * shape.cells);
  std::vector<double> row(static_cast<std::size_t>(shape.cells));
  for (int j = 0; j < shape.cells; ++j) {
    const double y = (j + 0.5) * shape.cellM;
    for (int i = 0; i < shape.cells; ++i) {
      const double x = (i + 0.5) * shape.cellM;
      double hills = 0;
      for (const Wave& w : waves) hills += w.amplitude * std::sin(w.kx * x + w.ky * y + w.phase);
      const double r = std::hypot(x - cx, y - cy);
      // Where the flank reaches zero: 1600 / 0.32 = 5000 m, giving a crater 500 m in radius.
      const double rim = shape.volcanoM / shape.volcanoSlope;
      double cone = std::max(0.0, shape.volcanoM - shape.volcanoSlope * r);
      // A crater of a tenth of the cone's radius, 200 m deep at its centre.
      if (r < 0.1 * rim) cone -= 200 * (1 - r / (0.1 * rim));
      // Dividing by total keeps the wave sum within ±1, so hills stay within 2.5 times hillsM.
      grid.heights[static_cast<std::size_t>(j) * shape.cells + i] =
          static_cast<float>(shape.baseM + shape.hillsM * hills / total * 2.5 + cone);
    }
  }
  return grid;
}
