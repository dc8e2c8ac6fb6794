#include "terrain/terrain_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "terrain/prism.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSlabPerM = 2 * kPi * kUnitDensityGMgalPerM;

// The accuracy the pyramid keeps against the full-resolution sum.
double Tolerance(double nte) { return std::max(0.02, 0.0005 * std::abs(nte)); }

// Rugged relief: a steep cone, ridges of several wavelengths and a sea in one corner.
HeightGrid RuggedGrid(int n, double cellM, double seaDepthM) {
  HeightGrid grid;
  grid.nx = grid.ny = n;
  grid.x0 = 500000;
  grid.y0 = 7000000;
  grid.dx = cellM;
  grid.dy = -cellM;
  grid.heights.resize(static_cast<std::size_t>(n) * n);
  const double side = n * cellM;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double x = (i + 0.5) * cellM, y = (j + 0.5) * cellM;
      const double cone = std::max(0.0, 1800 - 0.32 * std::hypot(x - 0.4 * side, y - 0.5 * side));
      double ridges = 0;
      for (int k = 1; k <= 5; ++k) {
        const double w = side / (1.7 * k);
        ridges += 250.0 / k * std::sin(2 * kPi * x / w + k) * std::cos(2 * kPi * y / (0.8 * w));
      }
      const double sea = seaDepthM * std::max(0.0, (x + y) / side - 1.3);
      grid.heights[static_cast<std::size_t>(j) * n + i] =
          static_cast<float>(cone + 300 + ridges - sea);
    }
  }
  return grid;
}

TerrainStation StationAt(const HeightGrid& grid, double u, double v, double offsetM) {
  TerrainStation station;
  station.x = grid.x0 + u * grid.dx;
  station.y = grid.y0 + v * grid.dy;
  const int i = std::min(grid.nx - 1, static_cast<int>(u));
  const int j = std::min(grid.ny - 1, static_cast<int>(v));
  station.heightM = grid.At(i, j) + offsetM;
  return station;
}

struct PyramidCase {
  const char* name;
  int cells;
  double cellM;
  double radiusM;
  double seaDepthM;
  int blocksPerLevel;
};

class PyramidAgainstFullResolution : public testing::TestWithParam<PyramidCase> {};

// Stations on peaks, in valleys, on the coast and at the grid's edge: the pyramid stays within
// the bound of the sum of every cell's prism.
TEST_P(PyramidAgainstFullResolution, EveryStationWithinTheBound) {
  const PyramidCase& c = GetParam();
  const HeightGrid grid = RuggedGrid(c.cells, c.cellM, c.seaDepthM);
  TerrainSettings settings;
  settings.radiusM = c.radiusM;
  settings.blocksPerLevel = c.blocksPerLevel;
  const TerrainModel model(grid, settings);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0, c.cells);
  std::vector<TerrainStation> stations = {
      StationAt(grid, 0.4 * c.cells, 0.5 * c.cells, 0),  // the summit of the cone
      StationAt(grid, 0.3, 0.7, 2),                      // the corner cell
      StationAt(grid, c.cells - 0.5, c.cells - 0.5, 0),  // in the sea
  };
  for (int k = 0; k < 12; ++k) stations.push_back(StationAt(grid, at(random), at(random), 0));
  double worst = 0;
  for (const TerrainStation& station : stations) {
    const TerrainEffect fast = model.At(station);
    const TerrainEffect full = FullResolutionEffect(grid, settings, station);
    EXPECT_NEAR(fast.nte, full.nte, Tolerance(full.nte)) << station.x << " " << station.y;
    EXPECT_NEAR(fast.water, full.water, Tolerance(full.water)) << station.x << " " << station.y;
    EXPECT_EQ(fast.demHeightM, full.demHeightM);
    worst = std::max(worst, std::abs(fast.nte - full.nte));
  }
  RecordProperty("worst_mgal", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Rugged, PyramidAgainstFullResolution,
    testing::Values(PyramidCase{"whole_grid_in_radius", 240, 30, 166700, 0, 8},
                    PyramidCase{"radius_inside_the_grid", 240, 30, 2500, 0, 8},
                    PyramidCase{"sea_and_few_blocks", 200, 90, 166700, 2500, 4},
                    PyramidCase{"coarse_cells_sea", 120, 1000, 60000, 3000, 8}),
    [](const testing::TestParamInfo<PyramidCase>& p) { return std::string(p.param.name); });

// The terrain in two parts: near the station the full grid, its cells counted by the centre of
// their 4 × 4 blocks, and beyond 3 km a grid of those blocks' means: together they are the whole.
TEST(TerrainModel, NearAndFarPartsMakeTheWhole) {
  const HeightGrid grid = RuggedGrid(400, 30, 2000);
  const int f = 4;
  HeightGrid coarse = grid;
  coarse.nx = coarse.ny = 400 / f;
  coarse.dx = grid.dx * f;
  coarse.dy = grid.dy * f;
  coarse.heights.assign(static_cast<std::size_t>(coarse.nx) * coarse.ny, 0);
  for (int j = 0; j < grid.ny; ++j) {
    for (int i = 0; i < grid.nx; ++i) {
      coarse.heights[static_cast<std::size_t>(j / f) * coarse.nx + i / f] +=
          grid.At(i, j) / (f * f);
    }
  }
  TerrainSettings whole;
  whole.radiusM = 10000;
  TerrainSettings near = whole, far = whole;
  near.radiusM = 3000;
  near.memberBlockCells = f;
  far.innerRadiusM = 3000;
  const TerrainModel wholeModel(grid, whole), nearModel(grid, near), farModel(coarse, far);
  for (const double at : {0.2, 0.45, 0.5, 0.77}) {
    const TerrainStation station = StationAt(grid, at * 400, (1 - at) * 400, 0);
    const TerrainEffect all = wholeModel.At(station);
    const TerrainEffect nearPart = nearModel.At(station), farPart = farModel.At(station);
    EXPECT_NEAR(nearPart.nte + farPart.nte, all.nte, Tolerance(all.nte)) << at;
    EXPECT_NEAR(nearPart.water + farPart.water, all.water, Tolerance(all.water)) << at;
    EXPECT_GT(std::abs(farPart.nte), 0.1) << at;
  }
}

// A plain at sea level plus h with the station on it is, on a sphere, a spherical cap of
// thickness h: its attraction on the axis is Bullard's B, here in closed form (below). The slab
// is 2πGh; the cap differs from it by more than the bound, and the model follows the cap.
//
// The shell between radii R and R + h within the angle α, seen from its top on the axis
// (a = R + h): G ∫ r² dr ∫ 2π sinθ (a − r cosθ)/D³ dθ, D² = a² + r² − 2ar cosθ. The angle's
// integral is −(1/(2a²r))[d − (a² − r²)/d] between D(0) = a − r and D(α); times r² that is
// (2r² + r D − r (a² − r²)/D)/(2a²) with D = D(α), whose integral over r is elementary with
// t = r − a cosα, D² = t² + k², k = a sinα.
double SphericalCapMgal(double earthRadius, double h, double alpha) {
  const double a = earthRadius + h, c = std::cos(alpha), k2 = a * a * (1 - c * c);
  const auto antiderivative = [&](double r) {
    const double t = r - a * c, q = std::sqrt(t * t + k2), lg = std::log(t + q);
    // ∫ r D dr
    const double rD = q * q * q / 3 + a * c * (t * q / 2 + k2 / 2 * lg);
    // ∫ r (a² − r²)/D dr, the numerator −t³ − 3ac t² + (k² − 2a²c²) t + ac k² over q
    const double i0 = lg, i1 = q, i2 = (t * q - k2 * lg) / 2, i3 = q * q * q / 3 - k2 * q;
    const double other = -i3 - 3 * a * c * i2 + (k2 - 2 * a * a * c * c) * i1 + a * c * k2 * i0;
    return (2 * r * r * r / 3 + rD - other) / (2 * a * a);
  };
  return 2 * kPi * kUnitDensityGMgalPerM * (antiderivative(a) - antiderivative(earthRadius));
}

TEST(TerrainModel, PlainOnTheSphereIsTheSphericalCap) {
  const double h = 1500, radius = 166700, cell = 500;
  const int n = static_cast<int>(2 * radius / cell) + 4;
  HeightGrid grid;
  grid.nx = grid.ny = n;
  grid.dx = cell;
  grid.dy = -cell;
  grid.heights.assign(static_cast<std::size_t>(n) * n, static_cast<float>(h));
  TerrainSettings settings;
  settings.radiusM = radius;
  const TerrainModel model(grid, settings);
  TerrainStation station;
  station.x = n * cell / 2;
  station.y = -n * cell / 2;
  station.heightM = h;
  const double nte = model.At(station).nte;
  const double cap = SphericalCapMgal(kEarthRadiusM, h, radius / kEarthRadiusM);
  // A cap of a small angle is the cylinder on its axis, 2πG (h + s − √(s² + h²)) (the closed
  // form loses some digits to the Earth's radius: 10⁻⁵ mGal).
  EXPECT_NEAR(SphericalCapMgal(kEarthRadiusM, 10, 5 / kEarthRadiusM),
              kSlabPerM * (10 + 5 - std::hypot(5, 10)), 2e-5);
  EXPECT_GT(std::abs(kSlabPerM * h - cap), 0.2);
  EXPECT_NEAR(nte, cap, 0.005);
}

// The station 5 m above a plain of 90 m cells: near the station the plain is raised to it, so
// nte is the slab of the station's height, not of the grid's.
TEST(TerrainModel, GridPassesThroughTheStationsHeight) {
  const int n = 101;
  HeightGrid grid;
  grid.nx = grid.ny = n;
  grid.dx = 90;
  grid.dy = -90;
  grid.heights.assign(static_cast<std::size_t>(n) * n, 100.0f);
  TerrainSettings settings;
  settings.radiusM = 1e6;
  const TerrainModel model(grid, settings);
  for (const double offset : {5.0, -5.0, 40.0}) {
    TerrainStation station{n * 90 / 2.0, -n * 90 / 2.0, 100 + offset};
    const TerrainEffect effect = model.At(station);
    const TerrainEffect full = FullResolutionEffect(grid, settings, station);
    EXPECT_EQ(effect.demHeightM, 100);
    // The grid is a square of 9 km: what lies beyond it is missing from both sides alike.
    const TerrainStation onGrid{station.x, station.y, 100};
    const double plain = model.At(onGrid).nte;
    EXPECT_NEAR(effect.nte - plain, kSlabPerM * offset, 0.02 + 0.01 * std::abs(offset)) << offset;
    EXPECT_NEAR(effect.nte, full.nte, Tolerance(full.nte));
  }
}

// Terrain given on a geographic grid and the same terrain on a projected one near it give the
// same effect, within what their different cells resolve of a smooth hill.
TEST(TerrainModel, GeographicGridAgreesWithProjected) {
  const double lat0 = -30, lon0 = 20;
  const double metresPerDegree = kEarthRadiusM * kPi / 180;
  const auto hill = [](double east, double north) {
    return 200 + 900 * std::exp(-(east * east + north * north) / (2 * 2500.0 * 2500.0));
  };
  const int n = 400;
  HeightGrid geographic;
  geographic.geographic = true;
  geographic.nx = geographic.ny = n;
  geographic.dy = -30 / metresPerDegree;
  geographic.dx = 30 / (metresPerDegree * std::cos(lat0 * kPi / 180));
  geographic.x0 = lon0 - n / 2.0 * geographic.dx;
  geographic.y0 = lat0 - n / 2.0 * geographic.dy;
  HeightGrid projected;
  projected.nx = projected.ny = n;
  projected.dx = 30;
  projected.dy = -30;
  projected.x0 = -n / 2.0 * 30;
  projected.y0 = n / 2.0 * 30;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double lat = geographic.y0 + (j + 0.5) * geographic.dy;
      const double lon = geographic.x0 + (i + 0.5) * geographic.dx;
      geographic.heights.push_back(static_cast<float>(hill(
          (lon - lon0) * metresPerDegree * std::cos(lat * kPi / 180), (lat - lat0) * metresPerDegree)));
      projected.heights.push_back(
          static_cast<float>(hill(projected.x0 + (i + 0.5) * 30, projected.y0 - (j + 0.5) * 30)));
    }
  }
  TerrainSettings settings;
  settings.radiusM = 5000;
  const TerrainModel onDegrees(geographic, settings), onMetres(projected, settings);
  for (const double east : {0.0, 1500.0, -2500.0}) {
    const double north = 800;
    const double height = hill(east, north);
    const TerrainStation metres{east, north, height};
    const TerrainStation degrees{
        lon0 + east / (metresPerDegree * std::cos((lat0 + north / metresPerDegree) * kPi / 180)),
        lat0 + north / metresPerDegree, height};
    EXPECT_NEAR(onDegrees.At(degrees).nte, onMetres.At(metres).nte, 0.05) << east;
  }
}

}  // namespace
