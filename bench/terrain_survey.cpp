// A synthetic rugged survey whose density is known: fractal hills and a volcano
// (rugged_terrain.h) as a GeoTIFF DEM, and a station table whose free-air anomalies are the
// attraction of that topography at the density, summed cell by cell by the closed prism formula
// (FullResolutionEffect) on the spherical Earth, plus a regional trend and noise.
//
//   tovrel-terrain-survey OUT_FOLDER [STATIONS CELLS CELL_M DENSITY NOISE_MGAL HILLS_M
//                                     VOLCANO_M VOLCANO_SLOPE]
//
// Defaults: 1500 stations on 400 × 400 cells of 100 m (40 km × 40 km), density 2.40, noise
// 0.05 mGal, hills of 900 m amplitude and a volcano of 1600 m with flanks of slope 0.32 (18°);
// HILLS_M 0 leaves the cone alone. Writes OUT_FOLDER/dem.tif (WGS 84 / UTM zone 34S) and OUT_FOLDER/stations.csv with
// the columns station, x, y, height, faa and true_nte (the terrain effect of unit density used).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/rugged_terrain.h"
#include "cpl_conv.h"
#include "base/parallel_work.h"
#include "base/usable_cpus.h"
#include "gdal.h"
#include "ogr_srs_api.h"
#include "terrain/terrain_model.h"

namespace {

// The gradient of the regional field, mGal per km, east and north.
constexpr double kRegionalEastMgalPerKm = 0.25;
constexpr double kRegionalNorthMgalPerKm = -0.15;

bool WriteGeoTiff(const HeightGrid& grid, const std::string& path) {
  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  GDALDatasetH dataset = GDALCreate(driver, path.c_str(), grid.nx, grid.ny, 1, GDT_Float32, nullptr);
  if (dataset == nullptr) return false;
  double transform[6] = {grid.x0, grid.dx, 0, grid.y0, 0, grid.dy};
  GDALSetGeoTransform(dataset, transform);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 32734);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  GDALSetProjection(dataset, wkt);
  CPLFree(wkt);
  OSRRelease(srs);
  const bool written =
      GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, grid.nx, grid.ny,
                   const_cast<float*>(grid.heights.data()), grid.nx, grid.ny, GDT_Float32, 0,
                   0) == CE_None;
  GDALClose(dataset);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: tovrel-terrain-survey OUT_FOLDER [STATIONS CELLS CELL_M DENSITY "
                 "NOISE_MGAL HILLS_M VOLCANO_M VOLCANO_SLOPE]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int stationCount = argc > 2 ? std::atoi(argv[2]) : 1500;
  RuggedTerrainShape shape;
  shape.cells = argc > 3 ? std::atoi(argv[3]) : 400;
  shape.cellM = argc > 4 ? std::atof(argv[4]) : 100;
  const double density = argc > 5 ? std::atof(argv[5]) : 2.40;
  const double noise = argc > 6 ? std::atof(argv[6]) : 0.05;
  if (argc > 7) shape.hillsM = std::atof(argv[7]);
  if (argc > 8) shape.volcanoM = std::atof(argv[8]);
  if (argc > 9) shape.volcanoSlope = std::atof(argv[9]);
  std::filesystem::create_directories(folder);
  HeightGrid grid = RuggedTerrain(shape);
  // Land everywhere, its lowest cell 20 m above sea level: the survey's truth has no sea.
  const float lowest = *std::min_element(grid.heights.begin(), grid.heights.end());
  for (float& h : grid.heights) h += 20 - lowest;
  if (!WriteGeoTiff(grid, (folder / "dem.tif").string())) {
    std::fprintf(stderr, "cannot write %s\n", (folder / "dem.tif").c_str());
    return 1;
  }

  // Stations at random on the ground, away from the outermost kilometre.
  std::mt19937 random(1234);
  const double side = shape.cells * shape.cellM;
  const double margin = std::min(1000.0, side / 10);
  std::uniform_real_distribution<double> at(margin, side - margin);
  std::normal_distribution<double> error(0, noise);
  std::vector<TerrainStation> stations(static_cast<std::size_t>(stationCount));
  std::vector<double> noises(stations.size());
  for (std::size_t k = 0; k < stations.size(); ++k) {
    TerrainStation& s = stations[k];
    s.x = grid.x0 + at(random);
    s.y = grid.y0 - at(random);
    // The ground's height at the station, bilinear between cell centres.
    const double u = (s.x - grid.x0) / grid.dx - 0.5, v = (s.y - grid.y0) / grid.dy - 0.5;
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    const double fu = u - i, fv = v - j;
    s.heightM = (1 - fu) * (1 - fv) * grid.At(i, j) + fu * (1 - fv) * grid.At(i + 1, j) +
                (1 - fu) * fv * grid.At(i, j + 1) + fu * fv * grid.At(i + 1, j + 1);
    s.heightM = std::round(s.heightM * 100) / 100;  // heights to the centimetre, as surveyed
    noises[k] = error(random);
  }
  TerrainSettings settings;
  settings.radiusM = 166700;
  std::vector<double> nte(stations.size());
  std::atomic<std::size_t> next{0};
  RunOnThreads(UsableCpuCount(), [&](int) {
    for (std::size_t k; (k = next.fetch_add(1)) < stations.size();) {
      nte[k] = FullResolutionEffect(grid, settings, stations[k]).nte;
    }
  });

  const std::string tablePath = (folder / "stations.csv").string();
  std::FILE* table = std::fopen(tablePath.c_str(), "w");
  if (table == nullptr) return 1;
  std::fprintf(table, "station,x,y,height,faa,true_nte\n");
  const double cx = grid.x0 + side / 2, cy = grid.y0 - side / 2;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const TerrainStation& s = stations[k];
    const double regional = kRegionalEastMgalPerKm * (s.x - cx) / 1000 +
                            kRegionalNorthMgalPerKm * (s.y - cy) / 1000;
    std::fprintf(table, "S%zu,%.2f,%.2f,%.2f,%.4f,%.6f\n", k + 1, s.x, s.y, s.heightM,
                 density * nte[k] + regional + noises[k], nte[k]);
  }
  if (std::fclose(table) != 0) return 1;
  std::printf("wrote %s/dem.tif (%d x %d cells of %.0f m) and %s (%d stations, density %.2f, "
              "noise %.3f mGal)\n",
              folder.c_str(), shape.cells, shape.cells, shape.cellM, tablePath.c_str(), stationCount,
              density, noise);
  return 0;
}
