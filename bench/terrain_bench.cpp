// The terrain effect's cost and accuracy on a large synthetic DEM: 20,000 stations on a grid of
// 4000 × 4000 cells of 30 m, the whole grid within the terrain radius, computed by the pyramid on
// every processor the process may use (run under `taskset -c 0,1` for two), then a sample of
// stations against the full-resolution sum of every cell's prism.
//
//   tovrel-terrain-bench [CELLS STATIONS SAMPLE]
//
// Prints the time of the pyramid's build and of the stations, and the worst difference of the
// sample against the bound max(0.02 mGal, 0.05 % of nte).
//
//   tovrel-terrain-bench gmt DEM STATIONS_CSV GMT_OUTPUT
//
// Holds the terrain effect of the stations of a table made by tovrel-terrain-survey (columns
// station, x, y, height) against what `gmt gravprisms` wrote for the same prisms (x y z g per
// station, in the table's order, density 1000 kg/m³): computed as GMT's model has it, a flat
// Earth and the station's cell a whole prism, and the difference held to the bound.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/rugged_terrain.h"
#include "base/parallel_work.h"
#include "base/usable_cpus.h"
#include "terrain/dem_file.h"
#include "terrain/terrain_model.h"

namespace {

int AgainstGmt(const char* demPath, const char* tablePath, const char* gmtPath) {
  const DemFile dem = DemFile::Open(demPath, "");
  DemWindowReport report;
  const HeightGrid grid = dem.ReadWindow(0, 0, dem.Width(), dem.Height(), report);
  std::vector<TerrainStation> stations;
  std::FILE* table = std::fopen(tablePath, "r");
  if (table == nullptr) return 1;
  char line[512];
  std::fgets(line, sizeof line, table);  // the header
  while (std::fgets(line, sizeof line, table) != nullptr) {
    TerrainStation s;
    char name[64];
    if (std::sscanf(line, "%63[^,],%lf,%lf,%lf", name, &s.x, &s.y, &s.heightM) == 4) {
      stations.push_back(s);
    }
  }
  std::fclose(table);
  std::vector<double> gmt;
  std::FILE* output = std::fopen(gmtPath, "r");
  if (output == nullptr) return 1;
  double x, y, z, g;
  while (std::fscanf(output, "%lf %lf %lf %lf", &x, &y, &z, &g) == 4) gmt.push_back(g);
  std::fclose(output);
  if (gmt.size() != stations.size()) {
    std::printf("%zu stations, %zu values of GMT\n", stations.size(), gmt.size());
    return 1;
  }
  TerrainSettings flat;
  flat.earthRadiusM = std::numeric_limits<double>::infinity();
  flat.nearSplit = 1;
  const TerrainModel flatModel(grid, flat);
  const TerrainModel sphericalModel(grid, TerrainSettings{});
  double worst = 0, worstShare = 0, lowCurvature = 1e300, highCurvature = -1e300;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const double ours = flatModel.At(stations[k]).nte;
    const double difference = ours - gmt[k];
    worst = std::max(worst, std::abs(difference));
    worstShare = std::max(worstShare, std::abs(difference) / std::max(0.02, 0.0005 * std::abs(gmt[k])));
    const double curvature = sphericalModel.At(stations[k]).nte - ours;
    lowCurvature = std::min(lowCurvature, curvature);
    highCurvature = std::max(highCurvature, curvature);
  }
  std::printf("%zu stations, flat Earth against gmt gravprisms: worst difference %.6f mGal, "
              "%.3f of the bound: %s\n",
              stations.size(), worst, worstShare, worstShare <= 1 ? "within" : "NOT within");
  std::printf("the spherical Earth less the flat one: %.4f to %.4f mGal\n", lowCurvature,
              highCurvature);
  return worstShare <= 1 ? 0 : 1;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "gmt") return AgainstGmt(argv[2], argv[3], argv[4]);
  const int cells = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int stationCount = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int sample = argc > 3 ? std::atoi(argv[3]) : 24;
  const int threads = UsableCpuCount();

  RuggedTerrainShape shape;
  shape.cells = cells;
  shape.cellM = 30;
  auto start = std::chrono::steady_clock::now();
  const HeightGrid grid = RuggedTerrain(shape);
  std::printf("grid %d x %d cells of %.0f m made in %.1f s\n", cells, cells, shape.cellM,
              Seconds(start));

  std::mt19937 random(5);
  std::uniform_real_distribution<double> at(0, cells * shape.cellM);
  std::vector<TerrainStation> stations(static_cast<std::size_t>(stationCount));
  for (TerrainStation& s : stations) {
    s.x = grid.x0 + at(random);
    s.y = grid.y0 - at(random);
    const int i = std::min(cells - 1, static_cast<int>((s.x - grid.x0) / shape.cellM));
    const int j = std::min(cells - 1, static_cast<int>((grid.y0 - s.y) / shape.cellM));
    s.heightM = grid.At(i, j);
  }
  // The volcano's summit and crater among the sampled stations.
  stations[0].x = grid.x0 + 0.45 * cells * shape.cellM + 700;
  stations[0].y = grid.y0 - 0.55 * cells * shape.cellM;
  stations[0].heightM = grid.At(static_cast<int>(0.45 * cells) + 23, static_cast<int>(0.55 * cells));

  TerrainSettings settings;
  settings.radiusM = 166700;
  start = std::chrono::steady_clock::now();
  const TerrainModel model(grid, settings);
  const double build = Seconds(start);
  std::vector<TerrainEffect> effects(stations.size());
  start = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  RunOnThreads(threads, [&](int) {
    for (std::size_t k; (k = next.fetch_add(64)) < stations.size();) {
      for (std::size_t i = k; i < std::min(k + 64, stations.size()); ++i) {
        effects[i] = model.At(stations[i]);
      }
    }
  });
  const double run = Seconds(start);
  std::printf("%d threads: pyramid %.2f s, %zu stations %.2f s, total %.2f s\n", threads, build,
              stations.size(), run, build + run);

  start = std::chrono::steady_clock::now();
  std::vector<double> errors(static_cast<std::size_t>(sample)), ntes(errors.size());
  next = 0;
  RunOnThreads(threads, [&](int) {
    for (std::size_t k; (k = next.fetch_add(1)) < errors.size();) {
      const std::size_t i = k * stations.size() / errors.size();
      const TerrainEffect full = FullResolutionEffect(grid, settings, stations[i]);
      errors[k] = effects[i].nte - full.nte;
      ntes[k] = full.nte;
    }
  });
  double worst = 0, worstShare = 0;
  bool within = true;
  for (std::size_t k = 0; k < errors.size(); ++k) {
    worst = std::max(worst, std::abs(errors[k]));
    worstShare = std::max(worstShare, std::abs(errors[k]) / std::max(0.02, 0.0005 * std::abs(ntes[k])));
    within = within && std::abs(errors[k]) <= std::max(0.02, 0.0005 * std::abs(ntes[k]));
  }
  std::printf("%d stations against the full-resolution sum (%.0f s): worst %.6f mGal, %.3f of "
              "the bound: %s\n",
              sample, Seconds(start), worst, worstShare, within ? "within" : "NOT within");
  return within ? 0 : 1;
}
