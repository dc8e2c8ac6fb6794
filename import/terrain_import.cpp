#include "import/terrain_import.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel_work.h"
#include "base/usable_cpus.h"
#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "console/interrupt.h"
#include "import/import_run.h"
#include "import/point_file_crs.h"
#include "terrain/dem_file.h"
#include "terrain/terrain_model.h"

namespace {

constexpr std::size_t kShownLines = 5;
// A station further from the DEM than this (plus the DEM's own relief in the cells around it)
// is listed: a DEM's heights are good to some 10 to 20 m (SRTM: 16 m at 90 %), so 30 m is twice
// that, and the relief of the cells around the station is what the DEM cannot place within
// them. Heights in feet, wrong heights or a DEM on another vertical datum show here first.
constexpr double kHeightMismatchM = 30;

// A stop heard by one worker, so that the others end at their next stations too.
std::atomic<bool> interruptFlag{false};

void Report(std::FILE* err, const std::string& line) {
  std::fprintf(err, "%s: %s\n", kImportProgramName, line.c_str());
}

std::string Fixed(double value, int digits) {
  // Rounded first, so that a small negative figure is written as 0, not -0.
  const double scale = std::pow(10.0, digits);
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", digits, std::round(value * scale) / scale + 0.0);
  return text;
}

// The shortest text that reads back to the same double, as the point file writes its numbers.
std::string Exact(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value + 0.0);
  return std::string(text, end.ptr);
}

std::string Lines(const std::vector<std::size_t>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < kShownLines; ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(lines[i]);
  }
  if (lines.size() > kShownLines) text += " and " + std::to_string(lines.size() - kShownLines) + " more";
  return text;
}

double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const std::size_t k = std::min(values.size() - 1,
                                 static_cast<std::size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// Leaves out the points marked in `drop`, keeping the links of the others to their first
// points of the same x and y. Every point keeps its number: where the importer numbered them,
// that is the data row's number, so a left-out row leaves a gap, as any other left-out row does.
void LeaveOut(ImportOutcome& outcome, const std::vector<bool>& drop) {
  std::vector<std::size_t> newIndex(outcome.points.size(), SIZE_MAX);
  std::vector<ImportedPoint> kept;
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    if (drop[i]) continue;
    newIndex[i] = kept.size();
    kept.push_back(std::move(outcome.points[i]));
  }
  for (ImportedPoint& p : kept) {
    if (p.sameXyAs) {
      const std::size_t first = newIndex[*p.sameXyAs];
      p.sameXyAs = first == SIZE_MAX ? std::nullopt : std::optional<std::size_t>(first);
    }
  }
  outcome.points = std::move(kept);
}

struct Site {
  double u = 0, v = 0;  // in the DEM's cells
  TerrainStation station;
};

}  // namespace

int ApplyTerrain(ImportOutcome& outcome, const ImportOptions& options, std::FILE* err,
                 double windowCells, const std::function<bool()>& stop) {
  // kTerrainWindowCells, some 32 million cells, is about 500 MB with the pyramid. The side of a
  // tile of stations where the terrain is taken in two parts: 1024 cells, less in small windows.
  const double partTileCells = std::min(1024.0, std::floor(std::sqrt(windowCells / 2) / 4));
  const auto start = std::chrono::steady_clock::now();
  std::optional<DemFile> dem;
  try {
    dem.emplace(DemFile::Open(options.dem, options.demCrs));
  } catch (const DemCrsError& error) {
    Report(err, error.what());
    return kImportExitBadUsage;
  } catch (const DemError& error) {
    Report(err, error.what());
    return kImportExitError;
  }
  const HeightGrid whole = dem->Frame();

  // The CRS of the points' x and y (the zone "utm" chose, the transverse Mercator "tmerc" made,
  // never the word itself), and the way into the DEM's.
  const std::string source = PointFileCrsText(options, outcome);
  std::optional<CoordinateTransform> toDem;
  if (source.empty()) {
    if (dem->Geographic()) {
      Report(err, "the DEM " + options.dem + " is in a geographic CRS (" + dem->CrsName() +
                      ") and x and y have none; give --crs-from, the CRS of x and y");
      return kImportExitBadUsage;
    }
  } else {
    try {
      toDem.emplace(CoordinateTransform::Between(source, dem->CrsWkt()));
    } catch (const CrsError& error) {
      Report(err, std::string("no way from the CRS of the points into the DEM's: ") + error.what());
      return kImportExitBadUsage;
    }
  }

  std::vector<Site> sites(outcome.points.size());
  std::vector<bool> outside(outcome.points.size(), false);
  std::vector<std::size_t> outsideLines;
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    const ImportedPoint& p = outcome.points[i];
    double x = p.x, y = p.y;
    if (toDem) {
      std::string problem;
      const std::optional<TransformedPoint> at = toDem->Apply(p.x, p.y, problem);
      if (!at) {
        outside[i] = true;
        outsideLines.push_back(p.line);
        continue;
      }
      x = at->x;
      y = at->y;
    }
    const double u = (x - whole.x0) / whole.dx, v = (y - whole.y0) / whole.dy;
    if (!(u >= 0 && u <= whole.nx && v >= 0 && v <= whole.ny)) {
      outside[i] = true;
      outsideLines.push_back(p.line);
      continue;
    }
    sites[i] = {u, v, {x, y, p.heightM}};
  }
  if (!outsideLines.empty()) {
    Report(err, "left out " + std::to_string(outsideLines.size()) +
                    (outsideLines.size() == 1 ? " row" : " rows") + " outside the DEM " +
                    options.dem + ": line" + (outsideLines.size() == 1 ? " " : "s ") +
                    Lines(outsideLines));
    std::vector<Site> kept;
    for (std::size_t i = 0; i < sites.size(); ++i) {
      if (!outside[i]) kept.push_back(sites[i]);
    }
    sites = std::move(kept);
    LeaveOut(outcome, outside);
    if (outcome.points.empty()) {
      Report(err, "no station lies on the DEM " + options.dem + "; nothing written");
      return kImportExitError;
    }
  }

  // The terrain radius in cells, with two cells more for the station's own and the grid's
  // adjustment to its height.
  double ru = 0, rv = 0;
  const double radius = options.terrainRadiusM;
  if (dem->Geographic()) {
    double polemost = 0;
    for (const Site& s : sites) polemost = std::max(polemost, std::abs(s.station.y));
    const double metresPerDegree = kEarthRadiusM * std::numbers::pi / 180;
    const double latitudeSpan = radius / metresPerDegree;
    const double cosine = std::cos(std::min(89.0, polemost + latitudeSpan) * std::numbers::pi / 180);
    rv = latitudeSpan / std::abs(whole.dy);
    ru = radius / (metresPerDegree * cosine) / std::abs(whole.dx);
  } else {
    ru = radius / std::abs(whole.dx);
    rv = radius / std::abs(whole.dy);
  }
  const double smallestCellM = radius > 0 ? radius / std::max(ru, rv) : 1;
  ru = std::ceil(ru) + 2;
  rv = std::ceil(rv) + 2;
  // One window for all when the stations' whole window fits; else tiles of stations whose
  // windows (the tile and the radius around it) fit.
  double west = whole.nx, east = 0, top = whole.ny, bottom = 0;
  for (const Site& s : sites) {
    west = std::min(west, s.u);
    east = std::max(east, s.u);
    top = std::min(top, s.v);
    bottom = std::max(bottom, s.v);
  }
  const double allCells = (std::min<double>(whole.nx, east + ru) - std::max(0.0, west - ru)) *
                          (std::min<double>(whole.ny, bottom + rv) - std::max(0.0, top - rv));
  const double room = std::sqrt(windowCells) - 2 * std::max(ru, rv);
  // Where even one radius window would not fit, the terrain is taken in two parts: near the
  // stations the DEM's own cells, within a radius that a window of half the cells holds; beyond
  // it the means of blocks of `factor` × `factor` cells, read so by GDAL (terrain_model.h).
  const bool twoParts = allCells > windowCells && room < partTileCells;
  int factor = 1;
  double nearCells = 0, nearRadiusM = 0;
  if (twoParts) {
    nearCells = std::floor((std::sqrt(windowCells / 2) - partTileCells) / 2);
    while (std::pow((2 * std::max(ru, rv) + partTileCells) / factor, 2) > windowCells / 2) {
      factor *= 2;
    }
    nearRadiusM = (nearCells - 2) * smallestCellM;
  }
  const double tile = allCells <= windowCells ? 1e18
                      : twoParts              ? partTileCells
                                              : room;
  std::map<std::pair<long long, long long>, std::vector<std::size_t>> tiles;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    tiles[{static_cast<long long>(sites[i].u / tile), static_cast<long long>(sites[i].v / tile)}]
        .push_back(i);
  }

  TerrainSettings settings;
  settings.radiusM = radius;
  TerrainSettings nearSettings = settings, farSettings = settings;
  nearSettings.radiusM = nearRadiusM;
  nearSettings.memberBlockCells = factor;
  farSettings.innerRadiusM = nearRadiusM;
  std::vector<TerrainEffect> effects(sites.size());
  DemWindowReport windows;
  const int threads = UsableCpuCount();
  const bool terminal = ::isatty(::fileno(err)) != 0;
  std::atomic<std::size_t> done{0};
  auto lastShown = std::chrono::steady_clock::now();
  interruptFlag.store(false);
  // The window of cells within `cu` and `cv` of the box of stations, its corner on a multiple of
  // `factor`, so that the near part's blocks and the far part's cells are the same.
  struct Box {
    double u0, u1, v0, v1;
  };
  const auto read = [&](const Box& box, double cu, double cv, int readFactor) {
    int i0 = static_cast<int>(std::max(0.0, std::floor(box.u0 - cu)));
    int j0 = static_cast<int>(std::max(0.0, std::floor(box.v0 - cv)));
    i0 -= i0 % factor;
    j0 -= j0 % factor;
    const int i1 = static_cast<int>(std::min<double>(whole.nx, std::ceil(box.u1 + cu)));
    const int j1 = static_cast<int>(std::min<double>(whole.ny, std::ceil(box.v1 + cv)));
    return dem->ReadWindow(i0, j0, std::max(readFactor, i1 - i0), std::max(readFactor, j1 - j0),
                           windows, readFactor);
  };
  // In two parts, the far part once for all stations where its blocks stay small beside the near
  // radius (16 of them within it); else once per tile.
  std::optional<HeightGrid> sharedFarGrid;
  std::optional<TerrainModel> sharedFarModel;
  if (twoParts) {
    int shared = factor;
    while (std::ceil((east - west + 2 * ru) / shared) * std::ceil((bottom - top + 2 * rv) / shared) >
           windowCells / 2) {
      shared *= 2;
    }
    if (shared * 16 <= nearCells) {
      factor = shared;
      nearSettings.memberBlockCells = factor;
      try {
        sharedFarGrid.emplace(read({west, east, top, bottom}, ru, rv, factor));
      } catch (const DemError& error) {
        Report(err, error.what());
        return kImportExitError;
      }
      sharedFarModel.emplace(*sharedFarGrid, farSettings);
    }
  }
  for (const auto& tileEntry : tiles) {
    // A name of its own: clang-14 lets no lambda capture a structured binding.
    const std::vector<std::size_t>& members = tileEntry.second;
    Box box{static_cast<double>(whole.nx), 0, static_cast<double>(whole.ny), 0};
    for (const std::size_t i : members) {
      box.u0 = std::min(box.u0, sites[i].u);
      box.u1 = std::max(box.u1, sites[i].u);
      box.v0 = std::min(box.v0, sites[i].v);
      box.v1 = std::max(box.v1, sites[i].v);
    }
    HeightGrid grid, farGrid;
    try {
      if (twoParts) {
        grid = read(box, nearCells, nearCells, 1);
        if (!sharedFarModel) farGrid = read(box, ru, rv, factor);
      } else {
        grid = read(box, ru, rv, 1);
      }
    } catch (const DemError& error) {
      if (terminal) std::fputs("\n", err);
      Report(err, error.what());
      return kImportExitError;
    }
    const TerrainModel model(grid, twoParts ? nearSettings : settings);
    std::optional<TerrainModel> tileFarModel;
    if (twoParts && !sharedFarModel) tileFarModel.emplace(farGrid, farSettings);
    const TerrainModel* farModel =
        sharedFarModel ? &*sharedFarModel : tileFarModel ? &*tileFarModel : nullptr;
    std::atomic<std::size_t> next{0};
    RunOnThreads(threads, [&](int thread) {
      for (std::size_t k; (k = next.fetch_add(16)) < members.size();) {
        if ((stop && stop()) || InterruptPending()) {
          interruptFlag.store(true, std::memory_order_relaxed);
        }
        if (interruptFlag.load(std::memory_order_relaxed)) return;
        for (std::size_t m = k; m < std::min(k + 16, members.size()); ++m) {
          const std::size_t i = members[m];
          effects[i] = model.At(sites[i].station);
          if (farModel) {
            const TerrainEffect far = farModel->At(sites[i].station);
            effects[i].nte += far.nte;
            effects[i].water += far.water;
            effects[i].beyondGrid = far.beyondGrid;
          }
        }
        const std::size_t total = done.fetch_add(std::min<std::size_t>(16, members.size() - k)) +
                                  std::min<std::size_t>(16, members.size() - k);
        if (thread == 0 && terminal &&
            std::chrono::steady_clock::now() - lastShown > std::chrono::milliseconds(250)) {
          lastShown = std::chrono::steady_clock::now();
          std::fprintf(err, "\r%s: terrain effect: %zu of %zu stations", kImportProgramName,
                       total, sites.size());
          std::fflush(err);
        }
      }
    });
    if (interruptFlag.load()) {
      if (terminal) std::fputs("\n", err);
      // The window's Stop says what its report says of a stop in every other step.
      Report(err, stop && stop() ? "Stopped: nothing written" : "stopped by Ctrl+C; nothing written");
      return kExitInterrupted;
    }
  }
  if (terminal) std::fprintf(err, "\r%79s\r", "");  // the progress line cleared
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The points' values and the station map's columns.
  bool anyWater = false;
  for (const TerrainEffect& e : effects) anyWater = anyWater || e.water > 0;
  const bool waterColumn = anyWater && options.belowSeaLevel == BelowSeaLevel::kWater;
  outcome.extraColumns = {"height", "dem_height", "slab", "terrain_effect"};
  if (waterColumn) outcome.extraColumns.push_back("water_effect");
  std::vector<double> offsets, overSlab;
  std::vector<std::size_t> beyond, watery;
  struct Mismatch {
    std::size_t line;
    double station, dem, relief;
  };
  std::vector<Mismatch> mismatches;
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    ImportedPoint& p = outcome.points[i];
    const TerrainEffect& e = effects[i];
    const double slab = BouguerSlab(p.heightM);
    const bool slabOnly = radius == 0;
    p.nte = slabOnly ? slab : e.nte;
    const double waterEffect =
        !slabOnly && options.belowSeaLevel == BelowSeaLevel::kWater ? options.waterDensity * e.water
                                                                    : 0;
    p.pom += waterEffect;
    p.extraFields = {Exact(p.heightM), Exact(e.demHeightM), Exact(slab), Exact(p.nte)};
    if (waterColumn) p.extraFields.push_back(Exact(waterEffect));
    offsets.push_back(p.heightM - e.demHeightM);
    overSlab.push_back(p.nte - slab);
    if (e.beyondGrid && !slabOnly) beyond.push_back(p.line);
    if (e.water > 0 && !slabOnly) watery.push_back(p.line);
    if (std::abs(p.heightM - e.demHeightM) > kHeightMismatchM + e.localReliefM) {
      mismatches.push_back({p.line, p.heightM, e.demHeightM, e.localReliefM});
    }
  }

  const std::string cells = std::to_string(whole.nx) + " x " + std::to_string(whole.ny);
  Report(err, "DEM " + options.dem + ": " + cells + " cells, " + dem->CrsName() +
                  (windows.filledCells > 0
                       ? "; filled " + std::to_string(windows.filledCells) +
                             " cells without a height (nodata) from their neighbours"
                       : ""));
  if (radius == 0) {
    Report(err, "--terrain-radius 0: nte is the Bouguer slab of the station's height");
  } else {
    Report(err, "terrain effect of " + std::to_string(outcome.points.size()) + " stations within " +
                    Fixed(radius / 1000, 1) + " km in " + Fixed(seconds, 1) + " s on " +
                    std::to_string(threads) + (threads == 1 ? " processor" : " processors") +
                    " (unit density, mGal)");
    Report(err, "nte - slab: median " + Fixed(Quantile(overSlab, 0.5), 3) + ", from " +
                    Fixed(*std::min_element(overSlab.begin(), overSlab.end()), 3) + " to " +
                    Fixed(*std::max_element(overSlab.begin(), overSlab.end()), 3) +
                    " mGal per g/cm3");
  }
  Report(err, "station height - DEM height: median " + Fixed(Quantile(offsets, 0.5), 1) +
                  " m, 90% within " + Fixed(Quantile(offsets, 0.05), 1) + " to " +
                  Fixed(Quantile(offsets, 0.95), 1) + " m, extremes " +
                  Fixed(*std::min_element(offsets.begin(), offsets.end()), 1) + " and " +
                  Fixed(*std::max_element(offsets.begin(), offsets.end()), 1) +
                  " m; near each station the DEM is brought to its height");
  if (!mismatches.empty()) {
    Report(err, std::to_string(mismatches.size()) +
                    (mismatches.size() == 1 ? " station lies" : " stations lie") + " more than " +
                    Fixed(kHeightMismatchM, 0) +
                    " m (plus the DEM's relief around it) off the DEM: a wrong height, heights "
                    "in feet, or a DEM on another vertical datum?" +
                    (mismatches.size() > kShownLines ? " The first:" : ""));
    for (std::size_t k = 0; k < mismatches.size() && k < kShownLines; ++k) {
      const Mismatch& m = mismatches[k];
      std::fprintf(err, "  line %zu: station %s m, DEM %s m (relief around it %s m)\n", m.line,
                   Fixed(m.station, 1).c_str(), Fixed(m.dem, 1).c_str(),
                   Fixed(m.relief, 1).c_str());
    }
  }
  if (!beyond.empty()) {
    Report(err, std::to_string(beyond.size()) +
                    (beyond.size() == 1 ? " station's" : " stations'") +
                    " terrain radius reaches beyond the DEM; the part it covers is used: line" +
                    (beyond.size() == 1 ? " " : "s ") + Lines(beyond));
  }
  if (!watery.empty()) {
    Report(err, std::to_string(watery.size()) + (watery.size() == 1 ? " station has" : " stations have") +
                    " DEM cells below sea level within the radius: " +
                    (options.belowSeaLevel == BelowSeaLevel::kWater
                         ? "sea water, a deficit in nte, and " + Fixed(options.waterDensity, 2) +
                               " times its effect added to pom (water_effect)"
                         : "dry ground (--below-sea-level rock), a deficit in nte"));
  }
  return 0;
}
