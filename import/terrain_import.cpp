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

// The way from the points' CRS into the DEM's: empty where x and y have no CRS (then the DEM
// must be projected, and x and y are taken as its own). Returns 0 or the exit status.
int WayIntoDem(const ImportOptions& options, const ImportOutcome& outcome, const DemFile& dem,
               std::FILE* err, std::optional<CoordinateTransform>& toDem) {
  // The CRS of the points' x and y (the zone "utm" chose, the transverse Mercator "tmerc" made,
  // never the word itself).
  const std::string source = PointFileCrsText(options, outcome);
  if (source.empty()) {
    if (dem.Geographic()) {
      Report(err, "the DEM " + options.dem + " is in a geographic CRS (" + dem.CrsName() +
                      ") and x and y have none; give --crs-from, the CRS of x and y");
      return kImportExitBadUsage;
    }
    return 0;
  }
  try {
    toDem.emplace(CoordinateTransform::Between(source, dem.CrsWkt()));
  } catch (const CrsError& error) {
    Report(err, std::string("no way from the CRS of the points into the DEM's: ") + error.what());
    return kImportExitBadUsage;
  }
  return 0;
}

// Every point's place in the DEM's cells; the points it does not cover are left out of
// `outcome` (and of `sites`) and reported. Returns 0 or the exit status when none is left.
int PlaceStations(ImportOutcome& outcome, const ImportOptions& options, const HeightGrid& whole,
                  const std::optional<CoordinateTransform>& toDem, std::FILE* err,
                  std::vector<Site>& sites) {
  sites.assign(outcome.points.size(), Site{});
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
  if (outsideLines.empty()) return 0;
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
  return 0;
}

// A box of the DEM's cells (u across, v down).
struct Box {
  double u0, u1, v0, v1;
};

Box BoxOf(const std::vector<Site>& sites, const std::vector<std::size_t>& members,
          const HeightGrid& whole) {
  Box box{static_cast<double>(whole.nx), 0, static_cast<double>(whole.ny), 0};
  for (const std::size_t i : members) {
    box.u0 = std::min(box.u0, sites[i].u);
    box.u1 = std::max(box.u1, sites[i].u);
    box.v0 = std::min(box.v0, sites[i].v);
    box.v1 = std::max(box.v1, sites[i].v);
  }
  return box;
}

// How the DEM is read for the stations: the terrain radius in cells, and either one window for
// all, tiles of stations whose windows fit, or the terrain in two parts (near the stations the
// DEM's own cells, beyond them the means of blocks of `factor` × `factor` cells, read so by GDAL;
// terrain_model.h).
struct TerrainPlan {
  double ru = 0, rv = 0;  // the radius in cells, with two cells more
  Box all{};              // the stations' box
  bool twoParts = false;
  int factor = 1;
  double nearCells = 0;
  // In two parts, the far part read once for all stations rather than once per tile.
  bool sharedFar = false;
  double tile = 0;
  TerrainSettings settings, nearSettings, farSettings;
  std::map<std::pair<long long, long long>, std::vector<std::size_t>> tiles;
};

TerrainPlan PlanWindows(const std::vector<Site>& sites, const DemFile& dem,
                        const HeightGrid& whole, double radius, double windowCells) {
  // kTerrainWindowCells, some 32 million cells, is about 500 MB with the pyramid. The side of a
  // tile of stations where the terrain is taken in two parts: 1024 cells, less in small windows.
  const double partTileCells = std::min(1024.0, std::floor(std::sqrt(windowCells / 2) / 4));
  TerrainPlan plan;
  // The terrain radius in cells, with two cells more for the station's own and the grid's
  // adjustment to its height.
  double ru = 0, rv = 0;
  if (dem.Geographic()) {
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
  plan.ru = ru = std::ceil(ru) + 2;
  plan.rv = rv = std::ceil(rv) + 2;
  // One window for all when the stations' whole window fits; else tiles of stations whose
  // windows (the tile and the radius around it) fit.
  std::vector<std::size_t> everyone(sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i) everyone[i] = i;
  const Box all = plan.all = BoxOf(sites, everyone, whole);
  const double allCells = (std::min<double>(whole.nx, all.u1 + ru) - std::max(0.0, all.u0 - ru)) *
                          (std::min<double>(whole.ny, all.v1 + rv) - std::max(0.0, all.v0 - rv));
  const double room = std::sqrt(windowCells) - 2 * std::max(ru, rv);
  // Where even one radius window would not fit, the terrain is taken in two parts, the near one
  // within a radius that a window of half the cells holds.
  plan.twoParts = allCells > windowCells && room < partTileCells;
  double nearRadiusM = 0;
  if (plan.twoParts) {
    plan.nearCells = std::floor((std::sqrt(windowCells / 2) - partTileCells) / 2);
    while (std::pow((2 * std::max(ru, rv) + partTileCells) / plan.factor, 2) > windowCells / 2) {
      plan.factor *= 2;
    }
    nearRadiusM = (plan.nearCells - 2) * smallestCellM;
    // The far part once for all stations where its blocks stay small beside the near radius
    // (16 of them within it); else once per tile.
    int shared = plan.factor;
    while (std::ceil((all.u1 - all.u0 + 2 * ru) / shared) *
               std::ceil((all.v1 - all.v0 + 2 * rv) / shared) >
           windowCells / 2) {
      shared *= 2;
    }
    if (shared * 16 <= plan.nearCells) {
      plan.factor = shared;
      plan.sharedFar = true;
    }
  }
  plan.tile = allCells <= windowCells ? 1e18 : plan.twoParts ? partTileCells : room;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    plan.tiles[{static_cast<long long>(sites[i].u / plan.tile),
                static_cast<long long>(sites[i].v / plan.tile)}]
        .push_back(i);
  }
  plan.settings.radiusM = radius;
  plan.nearSettings = plan.farSettings = plan.settings;
  plan.nearSettings.radiusM = nearRadiusM;
  plan.nearSettings.memberBlockCells = plan.factor;
  plan.farSettings.innerRadiusM = nearRadiusM;
  return plan;
}

// The window of cells within `cu` and `cv` of `box`, its corner on a multiple of the plan's
// factor, so that the near part's blocks and the far part's cells are the same.
HeightGrid ReadAround(const DemFile& dem, const HeightGrid& whole, const TerrainPlan& plan,
                      const Box& box, double cu, double cv, int readFactor,
                      DemWindowReport& windows) {
  int i0 = static_cast<int>(std::max(0.0, std::floor(box.u0 - cu)));
  int j0 = static_cast<int>(std::max(0.0, std::floor(box.v0 - cv)));
  i0 -= i0 % plan.factor;
  j0 -= j0 % plan.factor;
  const int i1 = static_cast<int>(std::min<double>(whole.nx, std::ceil(box.u1 + cu)));
  const int j1 = static_cast<int>(std::min<double>(whole.ny, std::ceil(box.v1 + cv)));
  return dem.ReadWindow(i0, j0, std::max(readFactor, i1 - i0), std::max(readFactor, j1 - j0),
                        windows, readFactor);
}

// The stations done so far, shown on `err` when it is a terminal, at most four times a second.
class TerrainProgress {
 public:
  TerrainProgress(std::FILE* err, std::size_t total)
      : err_(err), total_(total), terminal_(::isatty(::fileno(err)) != 0) {}

  bool Terminal() const { return terminal_; }

  // Counts `count` more stations; the first thread shows the count.
  void Add(std::size_t count, int thread) {
    const std::size_t done = done_.fetch_add(count) + count;
    if (thread == 0 && terminal_ &&
        std::chrono::steady_clock::now() - lastShown_ > std::chrono::milliseconds(250)) {
      lastShown_ = std::chrono::steady_clock::now();
      std::fprintf(err_, "\r%s: terrain effect: %zu of %zu stations", kImportProgramName, done,
                   total_);
      std::fflush(err_);
    }
  }

  // Ends the progress line before a report.
  void Break() const {
    if (terminal_) std::fputs("\n", err_);
  }
  void Clear() const {
    if (terminal_) std::fprintf(err_, "\r%79s\r", "");
  }

 private:
  std::FILE* err_;
  std::size_t total_;
  bool terminal_;
  std::atomic<std::size_t> done_{0};
  std::chrono::steady_clock::time_point lastShown_ = std::chrono::steady_clock::now();
};

// The terrain effect of the stations `members` from `model` (and `farModel`'s part beyond it),
// on `threads` threads. False when a stop or Ctrl+C ended it.
bool EffectsOfTile(const std::vector<std::size_t>& members, const std::vector<Site>& sites,
                   const TerrainModel& model, const TerrainModel* farModel, int threads,
                   const std::function<bool()>& stop, TerrainProgress& progress,
                   std::vector<TerrainEffect>& effects) {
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
      progress.Add(std::min<std::size_t>(16, members.size() - k), thread);
    }
  });
  return !interruptFlag.load();
}

// The terrain effect of every station, tile by tile of the plan. Returns 0 or the exit status.
int ComputeEffects(const DemFile& dem, const HeightGrid& whole, const TerrainPlan& plan,
                   const std::vector<Site>& sites, int threads, const std::function<bool()>& stop,
                   std::FILE* err, std::vector<TerrainEffect>& effects,
                   DemWindowReport& windows) {
  effects.assign(sites.size(), TerrainEffect{});
  TerrainProgress progress(err, sites.size());
  interruptFlag.store(false);
  std::optional<HeightGrid> sharedFarGrid;
  std::optional<TerrainModel> sharedFarModel;
  if (plan.sharedFar) {
    try {
      sharedFarGrid.emplace(
          ReadAround(dem, whole, plan, plan.all, plan.ru, plan.rv, plan.factor, windows));
    } catch (const DemError& error) {
      Report(err, error.what());
      return kImportExitError;
    }
    sharedFarModel.emplace(*sharedFarGrid, plan.farSettings);
  }
  for (const auto& tileEntry : plan.tiles) {
    const std::vector<std::size_t>& members = tileEntry.second;
    const Box box = BoxOf(sites, members, whole);
    HeightGrid grid, farGrid;
    try {
      if (plan.twoParts) {
        grid = ReadAround(dem, whole, plan, box, plan.nearCells, plan.nearCells, 1, windows);
        if (!sharedFarModel) {
          farGrid = ReadAround(dem, whole, plan, box, plan.ru, plan.rv, plan.factor, windows);
        }
      } else {
        grid = ReadAround(dem, whole, plan, box, plan.ru, plan.rv, 1, windows);
      }
    } catch (const DemError& error) {
      progress.Break();
      Report(err, error.what());
      return kImportExitError;
    }
    const TerrainModel model(grid, plan.twoParts ? plan.nearSettings : plan.settings);
    std::optional<TerrainModel> tileFarModel;
    if (plan.twoParts && !sharedFarModel) tileFarModel.emplace(farGrid, plan.farSettings);
    const TerrainModel* farModel =
        sharedFarModel ? &*sharedFarModel : tileFarModel ? &*tileFarModel : nullptr;
    if (!EffectsOfTile(members, sites, model, farModel, threads, stop, progress, effects)) {
      progress.Break();
      // The window's Stop says what its report says of a stop in every other step.
      Report(err, stop && stop() ? "Stopped: nothing written" : "stopped by Ctrl+C; nothing written");
      return kExitInterrupted;
    }
  }
  progress.Clear();
  return 0;
}

// What the report says of the stations' terrain beside their values.
struct TerrainFigures {
  std::vector<double> offsets;   // station height - DEM height
  std::vector<double> overSlab;  // nte - slab
  std::vector<std::size_t> beyond, watery;
  struct Mismatch {
    std::size_t line;
    double station, dem, relief;
  };
  std::vector<Mismatch> mismatches;
};

// The points' nte and pom from their terrain, and the station map's columns.
TerrainFigures WriteTerrainValues(ImportOutcome& outcome, const ImportOptions& options,
                                  const std::vector<TerrainEffect>& effects) {
  bool anyWater = false;
  for (const TerrainEffect& e : effects) anyWater = anyWater || e.water > 0;
  const bool waterColumn = anyWater && options.belowSeaLevel == BelowSeaLevel::kWater;
  outcome.extraColumns = {"height", "dem_height", "slab", "terrain_effect"};
  if (waterColumn) outcome.extraColumns.push_back("water_effect");
  TerrainFigures figures;
  const bool slabOnly = options.terrainRadiusM == 0;
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    ImportedPoint& p = outcome.points[i];
    const TerrainEffect& e = effects[i];
    const double slab = BouguerSlab(p.heightM);
    p.nte = slabOnly ? slab : e.nte;
    const double waterEffect =
        !slabOnly && options.belowSeaLevel == BelowSeaLevel::kWater ? options.waterDensity * e.water
                                                                    : 0;
    p.pom += waterEffect;
    p.extraFields = {Exact(p.heightM), Exact(e.demHeightM), Exact(slab), Exact(p.nte)};
    if (waterColumn) p.extraFields.push_back(Exact(waterEffect));
    figures.offsets.push_back(p.heightM - e.demHeightM);
    figures.overSlab.push_back(p.nte - slab);
    if (e.beyondGrid && !slabOnly) figures.beyond.push_back(p.line);
    if (e.water > 0 && !slabOnly) figures.watery.push_back(p.line);
    if (std::abs(p.heightM - e.demHeightM) > kHeightMismatchM + e.localReliefM) {
      figures.mismatches.push_back({p.line, p.heightM, e.demHeightM, e.localReliefM});
    }
  }
  return figures;
}

void ReportTerrain(const ImportOptions& options, const DemFile& dem, const HeightGrid& whole,
                   const DemWindowReport& windows, const TerrainFigures& figures,
                   std::size_t stations, double seconds, int threads, std::FILE* err) {
  const double radius = options.terrainRadiusM;
  const std::vector<double>& offsets = figures.offsets;
  const std::vector<double>& overSlab = figures.overSlab;
  const std::string cells = std::to_string(whole.nx) + " x " + std::to_string(whole.ny);
  Report(err, "DEM " + options.dem + ": " + cells + " cells, " + dem.CrsName() +
                  (windows.filledCells > 0
                       ? "; filled " + std::to_string(windows.filledCells) +
                             " cells without a height (nodata) from their neighbours"
                       : ""));
  if (radius == 0) {
    Report(err, "--terrain-radius 0: nte is the Bouguer slab of the station's height");
  } else {
    Report(err, "terrain effect of " + std::to_string(stations) + " stations within " +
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
  const auto& mismatches = figures.mismatches;
  if (!mismatches.empty()) {
    Report(err, std::to_string(mismatches.size()) +
                    (mismatches.size() == 1 ? " station lies" : " stations lie") + " more than " +
                    Fixed(kHeightMismatchM, 0) +
                    " m (plus the DEM's relief around it) off the DEM: a wrong height, heights "
                    "in feet, or a DEM on another vertical datum?" +
                    (mismatches.size() > kShownLines ? " The first:" : ""));
    for (std::size_t k = 0; k < mismatches.size() && k < kShownLines; ++k) {
      const TerrainFigures::Mismatch& m = mismatches[k];
      std::fprintf(err, "  line %zu: station %s m, DEM %s m (relief around it %s m)\n", m.line,
                   Fixed(m.station, 1).c_str(), Fixed(m.dem, 1).c_str(),
                   Fixed(m.relief, 1).c_str());
    }
  }
  const auto& beyond = figures.beyond;
  if (!beyond.empty()) {
    Report(err, std::to_string(beyond.size()) +
                    (beyond.size() == 1 ? " station's" : " stations'") +
                    " terrain radius reaches beyond the DEM; the part it covers is used: line" +
                    (beyond.size() == 1 ? " " : "s ") + Lines(beyond));
  }
  const auto& watery = figures.watery;
  if (!watery.empty()) {
    Report(err, std::to_string(watery.size()) + (watery.size() == 1 ? " station has" : " stations have") +
                    " DEM cells below sea level within the radius: " +
                    (options.belowSeaLevel == BelowSeaLevel::kWater
                         ? "sea water, a deficit in nte, and " + Fixed(options.waterDensity, 2) +
                               " times its effect added to pom (water_effect)"
                         : "dry ground (--below-sea-level rock), a deficit in nte"));
  }
}

}  // namespace

int ApplyTerrain(ImportOutcome& outcome, const ImportOptions& options, std::FILE* err,
                 double windowCells, const std::function<bool()>& stop) {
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
  std::optional<CoordinateTransform> toDem;
  std::vector<Site> sites;
  if (const int status = WayIntoDem(options, outcome, *dem, err, toDem)) return status;
  if (const int status = PlaceStations(outcome, options, whole, toDem, err, sites)) return status;

  const TerrainPlan plan = PlanWindows(sites, *dem, whole, options.terrainRadiusM, windowCells);
  const int threads = UsableCpuCount();
  std::vector<TerrainEffect> effects;
  DemWindowReport windows;
  if (const int status =
          ComputeEffects(*dem, whole, plan, sites, threads, stop, err, effects, windows)) {
    return status;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const TerrainFigures figures = WriteTerrainValues(outcome, options, effects);
  ReportTerrain(options, *dem, whole, windows, figures, outcome.points.size(), seconds, threads,
                err);
  return 0;
}
