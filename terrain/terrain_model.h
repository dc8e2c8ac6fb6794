#pragma once

#include <memory>

#include "terrain/height_grid.h"

// The vertical attraction at a station of the topography of a height grid, at unit density
// (1 g/cm³), in mGal. The model: every cell a vertical prism between sea level and its height,
// on a spherical Earth of radius kEarthRadiusM where a cell at horizontal distance s lies lower by
// s²/2R, for the cells whose centres lie within the terrain radius of the station. A cell below
// sea level is a column of missing rock (a deficit of unit density). Near the station the grid
// passes through the station's own height (see StationAdjustmentWeight). docs/terrain.md gives
// the scheme and its error bound.

inline constexpr double kEarthRadiusM = 6371000;

struct TerrainSettings {
  double radiusM = 166700;
  // The cells within this many cells of the station's (in both directions) are prisms.
  int prismCells = 6;
  // Each coarser level of block means starts this many of its blocks from the station's block.
  int blocksPerLevel = 8;
  // The Earth's radius for the drop of distant cells; infinity gives a flat Earth, as tools of
  // flat-Earth prisms have it (for comparison with them).
  double earthRadiusM = kEarthRadiusM;
  // The split of the station's cell and its neighbours (see below); 1 leaves them whole prisms.
  int nearSplit = 6;
  // For a terrain taken in two parts, the near one from the full grid and the far one from a
  // grid of block means: in the near one (radiusM the parts' boundary) cells count by the centre
  // of the aligned block of memberBlockCells × memberBlockCells cells (a power of 2) that holds
  // them; the far one (the block means' grid) counts only beyond innerRadiusM, the same
  // boundary. So every cell counts in one part. 1 and 0: every cell by its own centre, from the
  // station on.
  int memberBlockCells = 1;
  double innerRadiusM = 0;
};

// The station in the grid's CRS (x, y as HeightGrid has them) and its height in metres.
struct TerrainStation {
  double x = 0, y = 0;
  double heightM = 0;
};

struct TerrainEffect {
  double nte = 0;          // the terrain effect: land less the columns below sea level
  double water = 0;        // the attraction of the columns below sea level at unit density
  double demHeightM = 0;   // the grid's height at the station, bilinear between cell centres
  double localReliefM = 0; // the highest less the lowest of the 3 × 3 cells around the station
  bool beyondGrid = false; // the terrain radius reaches beyond the grid
};

// How the grid is made to pass through the station's height: the station's cell and its eight
// neighbours are each split into 6 × 6 prisms whose tops follow the grid bilinearly between cell
// centres, so that the ground under the station is at the grid's height there, wherever in its
// cell the station lies; and the difference Δ = station height − that height is added in full to
// the cells (and split prisms) whose centres lie within one cell (the larger side) of the
// station, tapered linearly to nothing at three cells.
inline constexpr double kAdjustFullCells = 1.0;
inline constexpr double kAdjustZeroCells = 3.0;
double StationAdjustmentWeight(double distanceM, double cellM);

// The pyramid of block moments over one grid, built once, then asked for any number of stations
// from any number of threads.
class TerrainModel {
 public:
  TerrainModel(const HeightGrid& grid, const TerrainSettings& settings);
  ~TerrainModel();
  TerrainModel(const TerrainModel&) = delete;
  TerrainModel& operator=(const TerrainModel&) = delete;

  // Whether the station lies on the grid.
  bool Covers(const TerrainStation& station) const;
  // The effect at a station that the grid covers.
  TerrainEffect At(const TerrainStation& station) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The same model summed cell by cell at full resolution, each cell's prism by the closed formula
// (or, beyond 30 cell sizes, by a 3 × 3 Gauss quadrature of the same column, where the formula
// loses digits): the reference that the pyramid is held to.
TerrainEffect FullResolutionEffect(const HeightGrid& grid, const TerrainSettings& settings,
                                   const TerrainStation& station);
