#include "terrain/terrain_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "terrain/prism.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// A block across the terrain radius is split into its quarters down to this fraction of the
// radius; a smaller one counts when its centroid lies within the radius.
constexpr double kFineBlockShareOfRadius = 1.0 / 256;
// Beyond this many cell sizes the reference sums a cell's column by Gauss quadrature.
constexpr double kReferencePrismCells = 30;
// The cells within this many of the station's are split (see AddNearZone).
constexpr int kNearCells = 1;

// The means of one block over its cells: the height (the top of its column), the variance of
// the heights, and the covariance of the heights with the cell's column and row offset from the
// block's centroid (in cells times metres).
struct Moments {
  float h = 0, vhh = 0, cuh = 0, cvh = 0;
};

struct Level {
  int nx = 0, ny = 0;
  std::vector<Moments> land;   // of the heights
  std::vector<Moments> water;  // of min(height, 0); empty when no cell lies below sea level
};

// Where a point of the grid lies from the station, in metres on the ground.
struct Place {
  double px = 0, py = 0;  // east and along the rows' order, as the grid's axes
  double ex = 0, ey = 0;  // the metres of one cell along u and v there, with the axes' signs
};

// The station seen from the grid: positions of grid points relative to it.
class Frame {
 public:
  Frame(const HeightGrid& grid, const TerrainStation& station)
      : grid_(grid),
        us_((station.x - grid.x0) / grid.dx),
        vs_((station.y - grid.y0) / grid.dy),
        lonS_(station.x * kDegree),
        latS_(station.y * kDegree),
        cosLatS_(std::cos(station.y * kDegree)) {}

  double Us() const { return us_; }
  double Vs() const { return vs_; }

  Place At(double u, double v) const {
    Place place;
    if (!grid_.geographic) {
      place.ex = grid_.dx;
      place.ey = grid_.dy;
      place.px = (u - us_) * grid_.dx;
      place.py = (v - vs_) * grid_.dy;
      return place;
    }
    const double lon = (grid_.x0 + u * grid_.dx) * kDegree;
    const double lat = (grid_.y0 + v * grid_.dy) * kDegree;
    const double cosLat = std::cos(lat);
    place.ex = kEarthRadiusM * cosLat * grid_.dx * kDegree;
    place.ey = kEarthRadiusM * grid_.dy * kDegree;
    // The great-circle distance, in the direction of the local east and north offsets.
    const double dLat = lat - latS_, dLon = lon - lonS_;
    const double sLat = std::sin(dLat / 2), sLon = std::sin(dLon / 2);
    const double hav = sLat * sLat + cosLatS_ * cosLat * sLon * sLon;
    const double s = 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(hav)));
    const double east = cosLat * dLon, north = dLat;
    const double length = std::hypot(east, north);
    if (length == 0) return place;
    // East and north, as ex and ey carry the signs of dx and dy.
    place.px = s * east / length;
    place.py = s * north / length;
    return place;
  }

 private:
  const HeightGrid& grid_;
  double us_, vs_;
  double lonS_, latS_, cosLatS_;
};

double DemHeightAt(const HeightGrid& grid, double u, double v) {
  // Bilinear between the cell centres, held at the outer half cells.
  const double a = std::clamp(u - 0.5, 0.0, static_cast<double>(grid.nx - 1));
  const double b = std::clamp(v - 0.5, 0.0, static_cast<double>(grid.ny - 1));
  const int i = std::min(static_cast<int>(a), grid.nx - 1);
  const int j = std::min(static_cast<int>(b), grid.ny - 1);
  const int i1 = std::min(i + 1, grid.nx - 1), j1 = std::min(j + 1, grid.ny - 1);
  const double fa = a - i, fb = b - j;
  return (1 - fa) * (1 - fb) * grid.At(i, j) + fa * (1 - fb) * grid.At(i1, j) +
         (1 - fa) * fb * grid.At(i, j1) + fa * fb * grid.At(i1, j1);
}

double LocalRelief(const HeightGrid& grid, double u, double v) {
  const int ci = static_cast<int>(std::clamp(std::floor(u), 0.0, grid.nx - 1.0));
  const int cj = static_cast<int>(std::clamp(std::floor(v), 0.0, grid.ny - 1.0));
  float low = grid.At(ci, cj), high = low;
  for (int j = std::max(0, cj - 1); j <= std::min(grid.ny - 1, cj + 1); ++j) {
    for (int i = std::max(0, ci - 1); i <= std::min(grid.nx - 1, ci + 1); ++i) {
      low = std::min(low, grid.At(i, j));
      high = std::max(high, grid.At(i, j));
    }
  }
  return high - low;
}

bool RadiusBeyondGrid(const HeightGrid& grid, const Frame& frame, double radiusM) {
  const Place west = frame.At(0, frame.Vs()), east = frame.At(grid.nx, frame.Vs());
  const Place south = frame.At(frame.Us(), 0), north = frame.At(frame.Us(), grid.ny);
  const double nearest = std::min({std::hypot(west.px, west.py), std::hypot(east.px, east.py),
                                   std::hypot(south.px, south.py), std::hypot(north.px, north.py)});
  return nearest < radiusM;
}

// The prism of one cell with its top at `top` (metres above sea level) and its centre at
// `place`, added to `effect`: its attraction to nte, and for a top below sea level the column's
// attraction also to the water.
void AddPrism(const Place& place, double top, double stationM, double earthRadiusM,
              TerrainEffect& effect) {
  const double ax = std::abs(place.ex), ay = std::abs(place.ey);
  const double drop = (place.px * place.px + place.py * place.py) / (2 * earthRadiusM);
  const double bottom = -stationM - drop, upper = top - stationM - drop;
  const double x1 = place.px - ax / 2, x2 = place.px + ax / 2;
  const double y1 = place.py - ay / 2, y2 = place.py + ay / 2;
  if (upper >= bottom) {
    effect.nte += PrismAttraction(x1, x2, y1, y2, bottom, upper);
  } else {
    const double column = PrismAttraction(x1, x2, y1, y2, upper, bottom);
    effect.nte -= column;
    effect.water += column;
  }
}

bool CellCounts(const Frame& frame, const TerrainSettings& settings, int i, int j,
                double distanceM);

// The station's cell and its neighbours, each as split × split prisms whose tops follow
// the grid bilinearly between cell centres, made to pass through the station's height: where
// the station lies within its cell then no longer matters.
void AddNearZone(const HeightGrid& grid, const Frame& frame, const TerrainStation& station,
                 double shift, const TerrainSettings& settings, int ci, int cj,
                 TerrainEffect& effect) {
  const int split = std::max(1, settings.nearSplit);
  for (int j = std::max(0, cj - kNearCells); j <= std::min(grid.ny - 1, cj + kNearCells); ++j) {
    for (int i = std::max(0, ci - kNearCells); i <= std::min(grid.nx - 1, ci + kNearCells); ++i) {
      for (int b = 0; b < split; ++b) {
        for (int a = 0; a < split; ++a) {
          const double u = i + (a + 0.5) / split, v = j + (b + 0.5) / split;
          Place place = frame.At(u, v);
          const double s = std::hypot(place.px, place.py);
          if (!CellCounts(frame, settings, i, j, s)) continue;
          const double cell = std::max(std::abs(place.ex), std::abs(place.ey));
          place.ex /= split;
          place.ey /= split;
          // Whole cells keep their own heights; split ones follow the grid between centres.
          const double ground = split == 1 ? grid.At(i, j) : DemHeightAt(grid, u, v);
          const double top = ground + shift * StationAdjustmentWeight(s, cell);
          AddPrism(place, top, station.heightM, settings.earthRadiusM, effect);
        }
      }
    }
  }
}

// Whether a cell at `distanceM` (its centre's) counts: by its member block's centre where the
// settings have such blocks.
bool CellCounts(const Frame& frame, const TerrainSettings& settings, int i, int j,
                double distanceM) {
  double d = distanceM;
  const int f = settings.memberBlockCells;
  if (f > 1) {
    const Place unit = frame.At((std::floor(static_cast<double>(i) / f) + 0.5) * f,
                                (std::floor(static_cast<double>(j) / f) + 0.5) * f);
    d = std::hypot(unit.px, unit.py);
  }
  return (settings.innerRadiusM <= 0 || d > settings.innerRadiusM) && d <= settings.radiusM;
}

bool InNearZone(int i, int j, int ci, int cj) {
  return std::abs(i - ci) <= kNearCells && std::abs(j - cj) <= kNearCells;
}

}  // namespace

double StationAdjustmentWeight(double distanceM, double cellM) {
  const double cells = distanceM / cellM;
  if (cells <= kAdjustFullCells) return 1;
  if (cells >= kAdjustZeroCells) return 0;
  return (kAdjustZeroCells - cells) / (kAdjustZeroCells - kAdjustFullCells);
}

struct TerrainModel::Impl {
  const HeightGrid& grid;
  TerrainSettings settings;
  std::vector<Level> levels;  // levels[0] has no moments: it is the grid itself
  bool anyBelowSea = false;
  int top = 0;                // the coarsest level used
  int memberLevel = 0;        // the level of the member blocks (TerrainSettings)
  bool topByRadius = false;   // the radius, not the grid's size, ends the pyramid
  double minCellM = 0;

  Impl(const HeightGrid& g, const TerrainSettings& s) : grid(g), settings(s) {
    settings.prismCells = std::clamp(settings.prismCells, 1, 2 * settings.blocksPerLevel);
    while ((1 << memberLevel) < settings.memberBlockCells) ++memberLevel;
    settings.memberBlockCells = 1 << memberLevel;
    for (const float h : grid.heights) {
      if (h < 0) {
        anyBelowSea = true;
        break;
      }
    }
    minCellM = std::abs(grid.dy);
    double widest = std::abs(grid.dx);
    if (grid.geographic) {
      const double lat1 = std::abs(grid.y0), lat2 = std::abs(grid.y0 + grid.ny * grid.dy);
      const double polemost = std::min(89.9, std::max(lat1, lat2));
      minCellM = kEarthRadiusM * kDegree * std::abs(grid.dy);
      widest = kEarthRadiusM * kDegree * std::abs(grid.dx) * std::cos(polemost * kDegree);
    }
    minCellM = std::min(minCellM, widest);
    BuildLevels();
  }

  int CellsOfLevel(int n, int level) const { return (n + (1 << level) - 1) >> level; }

  void BuildLevels() {
    levels.emplace_back();
    levels[0].nx = grid.nx;
    levels[0].ny = grid.ny;
    const int m = settings.blocksPerLevel;
    int level = 0;
    for (;;) {
      if (levels[level].nx <= 2 * m + 1 && levels[level].ny <= 2 * m + 1) break;
      if (m * std::ldexp(minCellM, level + 1) >= settings.radiusM) {
        topByRadius = true;
        ++level;
        break;
      }
      levels.push_back(Coarser(level));
      ++level;
    }
    top = level;
  }

  // The cell range of a block of `level` along one axis.
  static void Span(int block, int level, int cells, int& first, int& end) {
    first = block << level;
    end = std::min(cells, (block + 1) << level);
  }

  Moments CellMoments(int i, int j, bool water) const {
    const float h = grid.At(i, j);
    Moments m;
    m.h = water ? std::min(h, 0.0f) : h;
    return m;
  }

  Moments MomentsOf(int level, int bi, int bj, bool water) const {
    if (level == 0) return CellMoments(bi, bj, water);
    const Level& l = levels[level];
    const std::size_t at = static_cast<std::size_t>(bj) * l.nx + bi;
    return water ? l.water[at] : l.land[at];
  }

  Level Coarser(int level) {
    const Level& fine = levels[level];
    Level coarse;
    coarse.nx = (fine.nx + 1) / 2;
    coarse.ny = (fine.ny + 1) / 2;
    const std::size_t count = static_cast<std::size_t>(coarse.nx) * coarse.ny;
    coarse.land.resize(count);
    if (anyBelowSea) coarse.water.resize(count);
    for (int bj = 0; bj < coarse.ny; ++bj) {
      for (int bi = 0; bi < coarse.nx; ++bi) {
        for (int pass = 0; pass < (anyBelowSea ? 2 : 1); ++pass) {
          const bool water = pass == 1;
          int i0, i1, j0, j1;
          Span(bi, level + 1, grid.nx, i0, i1);
          Span(bj, level + 1, grid.ny, j0, j1);
          const double uc = (i0 + i1) / 2.0, vc = (j0 + j1) / 2.0;
          // The children, each with its count of cells, its centroid offset and its moments.
          double n = 0, sumH = 0;
          struct Child {
            double n, ou, ov;
            Moments m;
          } children[4];
          int kids = 0;
          for (int cj = 2 * bj; cj < std::min(2 * bj + 2, fine.ny); ++cj) {
            for (int ci = 2 * bi; ci < std::min(2 * bi + 2, fine.nx); ++ci) {
              int a0, a1, b0, b1;
              Span(ci, level, grid.nx, a0, a1);
              Span(cj, level, grid.ny, b0, b1);
              Child& c = children[kids++];
              c.n = static_cast<double>(a1 - a0) * (b1 - b0);
              c.ou = (a0 + a1) / 2.0 - uc;
              c.ov = (b0 + b1) / 2.0 - vc;
              c.m = MomentsOf(level, ci, cj, water);
              n += c.n;
              sumH += c.n * c.m.h;
            }
          }
          const double mean = sumH / n;
          double v = 0, cu = 0, cv = 0;
          for (int k = 0; k < kids; ++k) {
            const Child& c = children[k];
            const double dh = c.m.h - mean;
            v += c.n * (c.m.vhh + dh * dh);
            cu += c.n * (c.m.cuh + c.ou * dh);
            cv += c.n * (c.m.cvh + c.ov * dh);
          }
          Moments& out = (water ? coarse.water : coarse.land)[static_cast<std::size_t>(bj) *
                                                                 coarse.nx + bi];
          out.h = static_cast<float>(mean);
          out.vhh = static_cast<float>(v / n);
          out.cuh = static_cast<float>(cu / n);
          out.cvh = static_cast<float>(cv / n);
        }
      }
    }
    return coarse;
  }

  // A block of `level` (a cell at level 0) as a column of its mean height with the corrections
  // of its moments, added to `effect`; split across the radius.
  void Visit(const Frame& frame, double stationM, int level, int bi, int bj,
             TerrainEffect& effect) const {
    int i0, i1, j0, j1;
    Span(bi, level, grid.nx, i0, i1);
    Span(bj, level, grid.ny, j0, j1);
    const int ni = i1 - i0, nj = j1 - j0;
    const Place place = frame.At((i0 + i1) / 2.0, (j0 + j1) / 2.0);
    const double s = std::hypot(place.px, place.py);
    const double ax = std::abs(place.ex), ay = std::abs(place.ey);
    const double halfDiagonal = 0.5 * std::hypot(ni * ax, nj * ay);
    const double radius = settings.radiusM, inner = settings.innerRadiusM;
    if (level <= memberLevel && settings.memberBlockCells > 1) {
      // Within one member block, which decides for all its cells.
      const int shift = memberLevel - level;
      if (!CellCounts(frame, settings, (bi >> shift) << memberLevel, (bj >> shift) << memberLevel,
                      0)) {
        return;
      }
    } else {
      if (s - halfDiagonal > radius) return;
      if (inner > 0 && s + halfDiagonal <= inner) return;
      const bool acrossInner = inner > 0 && s - halfDiagonal <= inner;
      if (s + halfDiagonal > radius || acrossInner) {
        const bool fineEnough = settings.memberBlockCells == 1 && !acrossInner &&
                                std::max(ni * ax, nj * ay) <= radius * kFineBlockShareOfRadius;
        if (level > memberLevel && !fineEnough) {
          const Level& fine = levels[level - 1];
          for (int cj = 2 * bj; cj < std::min(2 * bj + 2, fine.ny); ++cj) {
            for (int ci = 2 * bi; ci < std::min(2 * bi + 2, fine.nx); ++ci) {
              Visit(frame, stationM, level - 1, ci, cj, effect);
            }
          }
          return;
        }
        if (!(s <= radius && (inner <= 0 || s > inner))) return;
      }
    }
    const double n = static_cast<double>(ni) * nj;
    const double sxx = (static_cast<double>(ni) * ni - 1) / 12 * place.ex * place.ex;
    const double syy = (static_cast<double>(nj) * nj - 1) / 12 * place.ey * place.ey;
    const double mxx = sxx + ax * ax / 12, myy = syy + ay * ay / 12;
    const double px = place.px, py = place.py;
    const double r = settings.earthRadiusM;
    const double drop = (px * px + py * py + sxx + syy) / (2 * r);
    const double bottom = -stationM - drop;
    // The sum over the block's cells of 1/r at their tops, to second order about the centroid:
    // the cells' tops vary with their heights and, across the block, with the Earth's curvature.
    const auto value = [&](double z, double vhh, double cx, double cy) {
      const InverseDistance d = InverseDistanceAt(px, py, z);
      const double mxz = cx - px * sxx / r, myz = cy - py * syy / r;
      const double mzz =
          vhh - 2 * (px * cx + py * cy) / r + (px * px * sxx + py * py * syy) / (r * r);
      return d.f + 0.5 * (d.fxx * mxx + d.fyy * myy + d.fzz * mzz) + d.fxz * mxz + d.fyz * myz;
    };
    const double scale = kUnitDensityGMgalPerM * n * ax * ay;
    const double base = value(bottom, 0, 0, 0);
    const Moments land = MomentsOf(level, bi, bj, false);
    effect.nte += scale * (value(bottom + land.h, land.vhh, land.cuh * place.ex,
                                 land.cvh * place.ey) - base);
    if (anyBelowSea) {
      const Moments water = MomentsOf(level, bi, bj, true);
      if (water.h < 0) {
        effect.water += scale * (base - value(bottom + water.h, water.vhh,
                                              water.cuh * place.ex, water.cvh * place.ey));
      }
    }
  }
};

TerrainModel::TerrainModel(const HeightGrid& grid, const TerrainSettings& settings)
    : impl_(std::make_unique<Impl>(grid, settings)) {}

TerrainModel::~TerrainModel() = default;

bool TerrainModel::Covers(const TerrainStation& station) const {
  const Frame frame(impl_->grid, station);
  return frame.Us() >= 0 && frame.Us() <= impl_->grid.nx && frame.Vs() >= 0 &&
         frame.Vs() <= impl_->grid.ny;
}

TerrainEffect TerrainModel::At(const TerrainStation& station) const {
  const Impl& m = *impl_;
  const HeightGrid& grid = m.grid;
  const Frame frame(grid, station);
  TerrainEffect effect;
  effect.demHeightM = DemHeightAt(grid, frame.Us(), frame.Vs());
  effect.localReliefM = LocalRelief(grid, frame.Us(), frame.Vs());
  effect.beyondGrid = RadiusBeyondGrid(grid, frame, m.settings.radiusM);
  const int ci = static_cast<int>(std::clamp(std::floor(frame.Us()), 0.0, grid.nx - 1.0));
  const int cj = static_cast<int>(std::clamp(std::floor(frame.Vs()), 0.0, grid.ny - 1.0));
  const int p = m.settings.prismCells, blocks = m.settings.blocksPerLevel;
  const double shift = station.heightM - effect.demHeightM;

  // The prisms around the station, with the grid made to pass through its height.
  AddNearZone(grid, frame, station, shift, m.settings, ci, cj, effect);
  for (int j = std::max(0, cj - p); j <= std::min(grid.ny - 1, cj + p); ++j) {
    for (int i = std::max(0, ci - p); i <= std::min(grid.nx - 1, ci + p); ++i) {
      if (InNearZone(i, j, ci, cj)) continue;
      const Place place = frame.At(i + 0.5, j + 0.5);
      const double s = std::hypot(place.px, place.py);
      if (!CellCounts(frame, m.settings, i, j, s)) continue;
      const double cell = std::max(std::abs(place.ex), std::abs(place.ey));
      const double top = grid.At(i, j) + shift * StationAdjustmentWeight(s, cell);
      AddPrism(place, top, station.heightM, m.settings.earthRadiusM, effect);
    }
  }
  // Each level from its inner window, which the finer one covers, out to the window of the next.
  for (int level = 0; level <= m.top; ++level) {
    if (level == m.top && m.topByRadius) break;
    const int nx = m.CellsOfLevel(grid.nx, level), ny = m.CellsOfLevel(grid.ny, level);
    int a0 = 0, a1 = nx - 1, b0 = 0, b1 = ny - 1;
    if (level < m.top) {
      const int pi = ci >> (level + 1), pj = cj >> (level + 1);
      a0 = std::max(0, 2 * (pi - blocks));
      a1 = std::min(nx - 1, 2 * pi + 2 * blocks + 1);
      b0 = std::max(0, 2 * (pj - blocks));
      b1 = std::min(ny - 1, 2 * pj + 2 * blocks + 1);
    }
    const int inner = level == 0 ? p : blocks;
    const int si = ci >> level, sj = cj >> level;
    for (int bj = b0; bj <= b1; ++bj) {
      const bool innerRow = std::abs(bj - sj) <= inner;
      for (int bi = a0; bi <= a1; ++bi) {
        if (innerRow && std::abs(bi - si) <= inner) {
          bi = std::min(a1, si + inner);
          continue;
        }
        m.Visit(frame, station.heightM, level, bi, bj, effect);
      }
    }
  }
  return effect;
}

TerrainEffect FullResolutionEffect(const HeightGrid& grid, const TerrainSettings& settings,
                                   const TerrainStation& station) {
  const Frame frame(grid, station);
  TerrainEffect effect;
  effect.demHeightM = DemHeightAt(grid, frame.Us(), frame.Vs());
  effect.localReliefM = LocalRelief(grid, frame.Us(), frame.Vs());
  effect.beyondGrid = RadiusBeyondGrid(grid, frame, settings.radiusM);
  const double shift = station.heightM - effect.demHeightM;
  // 3-point Gauss-Legendre nodes and weights on [-1/2, 1/2].
  const double node = std::sqrt(0.6) / 2;
  const double nodes[3] = {-node, 0, node};
  const double weights[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  const int ci = static_cast<int>(std::clamp(std::floor(frame.Us()), 0.0, grid.nx - 1.0));
  const int cj = static_cast<int>(std::clamp(std::floor(frame.Vs()), 0.0, grid.ny - 1.0));
  AddNearZone(grid, frame, station, shift, settings, ci, cj, effect);
  for (int j = 0; j < grid.ny; ++j) {
    for (int i = 0; i < grid.nx; ++i) {
      if (InNearZone(i, j, ci, cj)) continue;
      const Place place = frame.At(i + 0.5, j + 0.5);
      const double s = std::hypot(place.px, place.py);
      if (!CellCounts(frame, settings, i, j, s)) continue;
      const double ax = std::abs(place.ex), ay = std::abs(place.ey);
      const double cell = std::max(ax, ay);
      const double top = grid.At(i, j) + shift * StationAdjustmentWeight(s, cell);
      if (s < kReferencePrismCells * cell) {
        AddPrism(place, top, station.heightM, settings.earthRadiusM, effect);
        continue;
      }
      const double drop = s * s / (2 * settings.earthRadiusM);
      const double bottom = -station.heightM - drop, upper = top - station.heightM - drop;
      double sum = 0;
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          const double x = place.px + nodes[a] * ax, y = place.py + nodes[b] * ay;
          const double h2 = x * x + y * y;
          sum += weights[a] * weights[b] *
                 (1 / std::sqrt(h2 + upper * upper) - 1 / std::sqrt(h2 + bottom * bottom));
        }
      }
      const double column = kUnitDensityGMgalPerM * ax * ay * sum;
      effect.nte += column;
      if (upper < bottom) effect.water -= column;
    }
  }
  return effect;
}
