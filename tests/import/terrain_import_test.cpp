// The importer with a DEM as a user runs it: DEMs made here by GDAL, the import as a child
// process, and the companion reading what it wrote.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cpl_conv.h"
#include "gdal.h"
#include "gdal_utils.h"
#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "import/import_options.h"
#include "import/station_import.h"
#include "import/table_reader.h"
#include "import/terrain_import.h"
#include "ogr_srs_api.h"
#include "terrain/terrain_model.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr double kX0 = 500000, kY0 = 7300000;  // UTM 34S, the grids' north-west corner

// Writes `grid` as a GeoTIFF in the CRS of `epsg` (0: none); cells equal to `nodata` are holes.
void WriteDem(const fs::path& path, const HeightGrid& grid, int epsg,
              std::optional<double> nodata = std::nullopt) {
  GDALAllRegister();
  GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), grid.nx, grid.ny,
                                    1, GDT_Float32, nullptr);
  ASSERT_NE(dataset, nullptr);
  double transform[6] = {grid.x0, grid.dx, 0, grid.y0, 0, grid.dy};
  GDALSetGeoTransform(dataset, transform);
  if (epsg != 0) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, epsg);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(dataset, wkt);
    CPLFree(wkt);
    OSRRelease(srs);
  }
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  if (nodata) GDALSetRasterNoDataValue(band, *nodata);
  ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, grid.nx, grid.ny,
                         const_cast<float*>(grid.heights.data()), grid.nx, grid.ny, GDT_Float32, 0,
                         0),
            CE_None);
  GDALClose(dataset);
}

// A projected grid of n × n cells of `cellM` whose heights `height(east, north)` gives, east and
// north in metres from the grid's north-west corner.
template <typename Height>
HeightGrid Grid(int n, double cellM, Height height) {
  HeightGrid grid;
  grid.nx = grid.ny = n;
  grid.x0 = kX0;
  grid.y0 = kY0;
  grid.dx = cellM;
  grid.dy = -cellM;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      grid.heights.push_back(static_cast<float>(height((i + 0.5) * cellM, -(j + 0.5) * cellM)));
    }
  }
  return grid;
}

// The rows of a station map or table by column name.
std::vector<std::map<std::string, std::string>> Rows(const std::string& text) {
  std::vector<std::map<std::string, std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string field; std::getline(cells, field, ',');) fields.push_back(field);
    if (names.empty()) {
      names = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < names.size() && k < fields.size(); ++k) row[names[k]] = fields[k];
    rows.push_back(row);
  }
  return rows;
}

double Number(const std::map<std::string, std::string>& row, const std::string& name) {
  return std::stod(row.at(name));
}

class TerrainImportTest : public testing::Test {
 protected:
  int Run(const char* program, const std::vector<std::string>& arguments) {
    return RunChild({program, arguments, dir_ / "stdout", dir_ / "stderr", {}});
  }
  // The import of `table` (columns x, y, h, faa) to p.txt with `more` options.
  int Import(const std::string& table, std::vector<std::string> more) {
    std::vector<std::string> arguments = {table, In("p.txt"), "--x", "x", "--y", "y", "--faa",
                                          "faa", "--height", "h", "--crs-from", "EPSG:32734"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(TOVREL_IMPORT_PATH, arguments);
  }
  std::string Err() const { return ReadBytes(dir_ / "stderr"); }
  std::string In(const char* name) const { return (dir_ / name).string(); }
  std::string Table(const std::string& rows) {
    const std::string path = In("table.csv");
    std::ofstream(path, std::ios::binary) << "x,y,h,faa,pom\n" << rows;
    return path;
  }

  TestFolder folder_{"terrain_import_test"};
  const fs::path& dir_ = folder_.Path();
};

struct BadCase {
  const char* name;
  std::vector<std::string> options;  // after the table's columns
  const char* dem;                   // the DEM made: "good", "feet", "no_crs", "not_a_raster"
  int status;
  const char* message;  // a part of standard error
};

class TerrainImportBadInput : public TerrainImportTest,
                          public testing::WithParamInterface<BadCase> {};

// Bad DEMs and options: the exit status, a message naming what is wrong, and nothing written.
TEST_P(TerrainImportBadInput, IsRefusedAndNothingIsWritten) {
  const BadCase& c = GetParam();
  const std::string dem = In("dem.tif");
  const auto plain = [](double, double) { return 300.0; };
  if (std::string(c.dem) == "good") WriteDem(dem, Grid(20, 100, plain), 32734);
  if (std::string(c.dem) == "no_crs") WriteDem(dem, Grid(20, 100, plain), 0);
  if (std::string(c.dem) == "feet") {
    WriteDem(dem, Grid(20, 100, [](double e, double) { return 20000 + e; }), 32734);
  }
  if (std::string(c.dem) == "not_a_raster") std::ofstream(dem) << "x,y\n1,2\n";
  std::vector<std::string> options = c.options;
  for (std::string& o : options) {
    if (o == "DEM") o = dem;
  }
  const std::string table = Table("501000,7299000,300,10,0\n");
  if (c.options.size() > 0 && c.options[0] == "NO_HEIGHT") {
    EXPECT_EQ(Run(TOVREL_IMPORT_PATH, {table, In("p.txt"), "--x", "x", "--y", "y", "--faa", "faa",
                                       "--nte", "faa", "--dem", dem}),
              c.status);
  } else {
    EXPECT_EQ(Import(table, options), c.status) << Err();
  }
  EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(In("p.txt")));
  EXPECT_FALSE(fs::exists(In("p_stations.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Dem, TerrainImportBadInput,
    testing::Values(
        BadCase{"no_height", {"NO_HEIGHT"}, "good", 2, "--dem needs --height"},
        BadCase{"negative_radius", {"--dem", "DEM", "--terrain-radius", "-1"}, "good", 2,
                "--terrain-radius takes metres"},
        BadCase{"radius_not_a_number", {"--dem", "DEM", "--terrain-radius", "20km"}, "good", 2,
                "--terrain-radius takes metres"},
        BadCase{"radius_too_large", {"--dem", "DEM", "--terrain-radius", "1000001"}, "good", 2,
                "--terrain-radius takes metres"},
        BadCase{"water_density", {"--dem", "DEM", "--water-density", "1030"}, "good", 2,
                "--water-density"},
        BadCase{"below_sea_level", {"--dem", "DEM", "--below-sea-level", "ice"}, "good", 2,
                "--below-sea-level takes"},
        BadCase{"unreadable", {"--dem", "DEM"}, "not_a_raster", 1, "cannot open the DEM"},
        BadCase{"missing_file", {"--dem", "/nonexistent/dem.tif"}, "good", 1,
                "/nonexistent/dem.tif"},
        BadCase{"no_crs", {"--dem", "DEM"}, "no_crs", 1, "has no CRS; give it with --dem-crs"},
        BadCase{"bad_dem_crs", {"--dem", "DEM", "--dem-crs", "EPSG:99999999"}, "good", 2,
                "--dem-crs"},
        // GDAL would take these names; a CRS is never looked up by its name.
        BadCase{"dem_crs_by_name", {"--dem", "DEM", "--dem-crs", "WGS84"}, "good", 2,
                "--dem-crs 'WGS84' is not a CRS: a CRS is an EPSG code"},
        BadCase{"dem_crs_by_another_name", {"--dem", "DEM", "--dem-crs", "NAD27"}, "no_crs", 2,
                "--dem-crs 'NAD27' is not a CRS"},
        BadCase{"missing_file_with_dem_crs",
                {"--dem", "/nonexistent/dem.tif", "--dem-crs", "EPSG:32734"}, "good", 1,
                "cannot open the DEM /nonexistent/dem.tif"},
        BadCase{"heights_in_feet", {"--dem", "DEM"}, "feet", 1,
                "beyond what Earth has in metres"}),
    [](const testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// A station on the coast of an island: the sea's columns are a deficit in nte, and 1.03 times
// their attraction goes into pom, added to the table's own pom; with --below-sea-level rock, nte
// is the same and pom only the table's.
TEST_F(TerrainImportTest, SeaIsADeficitInNteAndItsWaterGoesIntoPom) {
  const auto island = [](double east, double north) {
    return std::hypot(east - 2000, north + 2000) < 1000 ? 150.0 : -800.0;
  };
  WriteDem(In("dem.tif"), Grid(40, 100, island), 32734);
  const std::string table = Table("502800,7298000,5,10,0.5\n502000,7298000,150,20,0\n");
  ASSERT_EQ(Import(table, {"--pom", "pom", "--dem", In("dem.tif")}), 0) << Err();
  const auto water = Rows(ReadBytes(In("p_stations.csv")));
  const auto waterPoints = ReadBytes(In("p.txt"));
  ASSERT_EQ(water.size(), 2u);
  ASSERT_EQ(Import(table, {"--pom", "pom", "--dem", In("dem.tif"), "--below-sea-level", "rock"}),
            0)
      << Err();
  const auto rock = Rows(ReadBytes(In("p_stations.csv")));
  EXPECT_EQ(rock[0].count("water_effect"), 0u);
  for (std::size_t k = 0; k < 2; ++k) {
    const double effect = Number(water[k], "water_effect");
    EXPECT_GT(effect, 0.5) << k;
    EXPECT_EQ(water[k].at("terrain_effect"), rock[k].at("terrain_effect"));
    // The deficit makes nte smaller than the slab of the station's height.
    EXPECT_LT(Number(water[k], "terrain_effect"), Number(water[k], "slab"));
  }
  // The coastal station: pom = 0.5 + water_effect, in the point file's last column.
  std::istringstream lines(waterPoints);
  std::string heading, first;
  std::getline(lines, heading);
  std::getline(lines, first);
  const double pom = std::stod(first.substr(first.rfind(' ') + 1));
  EXPECT_NEAR(pom, 0.5 + Number(water[0], "water_effect"), 1e-12);
  EXPECT_NE(Err().find("2 stations have DEM cells below sea level"), std::string::npos) << Err();
  // The companion takes the station map with its terrain columns as any station map.
  EXPECT_EQ(Run(TOVREL_CLI_PATH, {"--quiet", "--decimal-separator", ".", In("p.txt"),
                                  In("result.dat"), "--inner", "100", "--outer", "1000", "--min",
                                  "1", "--csv", In("out.csv"), "--stations", In("p_stations.csv")}),
            0)
      << ReadBytes(dir_ / "stderr");
}

// A DEM with holes (nodata) in smooth ground: they are filled from around them and counted, and
// nte stays that of the whole DEM; a station off the DEM is left out with its line; a radius
// beyond the DEM is reported.
TEST_F(TerrainImportTest, HolesFilledStationsOffTheDemLeftOut) {
  const auto slope = [](double east, double north) { return 400 + 0.05 * east - 0.03 * north; };
  HeightGrid whole = Grid(60, 50, slope);
  WriteDem(In("whole.tif"), whole, 32734);
  HeightGrid holed = whole;
  for (int j = 20; j < 26; ++j) {
    for (int i = 36; i < 43; ++i) holed.heights[static_cast<std::size_t>(j) * 60 + i] = -32768;
  }
  WriteDem(In("holed.tif"), holed, 32734, -32768.0);
  const std::string table =
      Table("501650,7298850,517,10,0\n510000,7298850,400,10,0\n500800,7299000,470,10,0\n");
  ASSERT_EQ(Import(table, {"--dem", In("whole.tif"), "--terrain-radius", "1000"}), 0) << Err();
  const auto reference = Rows(ReadBytes(In("p_stations.csv")));
  ASSERT_EQ(Import(table, {"--dem", In("holed.tif"), "--terrain-radius", "1000"}), 0) << Err();
  const auto filled = Rows(ReadBytes(In("p_stations.csv")));
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_NE(Err().find("filled 42 cells without a height"), std::string::npos) << Err();
  EXPECT_NE(Err().find("left out 1 row outside the DEM " + In("holed.tif") + ": line 3"),
            std::string::npos)
      << Err();
  EXPECT_NE(Err().find("radius reaches beyond the DEM; the part it covers is used: line 4"),
            std::string::npos)
      << Err();
  // The row left out leaves a gap: the last point keeps its data row's number.
  EXPECT_EQ(filled[1].at("point"), "3");
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(Number(filled[k], "terrain_effect"), Number(reference[k], "terrain_effect"),
                0.02);
  }
}

// A station 5 m above the DEM: near it the DEM is raised to its height, so nte is close to the
// slab of its own height (the DEM is flat); a station 200 m off is listed.
TEST_F(TerrainImportTest, StationHeightsAgainstTheDem) {
  WriteDem(In("dem.tif"), Grid(80, 90, [](double, double) { return 100.0; }), 32734);
  const std::string table = Table("503600,7296400,105,10,0\n503000,7296000,300,10,0\n");
  ASSERT_EQ(Import(table, {"--dem", In("dem.tif"), "--terrain-radius", "2000"}), 0) << Err();
  const auto rows = Rows(ReadBytes(In("p_stations.csv")));
  EXPECT_NEAR(Number(rows[0], "dem_height"), 100, 1e-9);
  // A disk of 2 km and 105 m below the station: 2πG (h + R − √(R² + h²)); the DEM's own 100 m
  // would give 0.2 mGal less.
  const auto disk = [](double h) { return BouguerSlab(h + 2000 - std::hypot(2000, h)); };
  EXPECT_NEAR(Number(rows[0], "terrain_effect"), disk(105), 0.01);
  EXPECT_NE(Err().find("1 station lies more than 30 m (plus the DEM's relief around it) off"),
            std::string::npos)
      << Err();
  EXPECT_NE(Err().find("line 3: station 300.0 m, DEM 100.0 m"), std::string::npos) << Err();
}

// A DEM without a CRS takes --dem-crs in each form a CRS is given in, a bare EPSG number too.
TEST_F(TerrainImportTest, DemCrsInEveryFormOfACrs) {
  WriteDem(In("dem.tif"), Grid(40, 50, [](double e, double) { return 300 + 0.1 * e; }), 0);
  const std::string table = Table("500900,7299100,390,10,0\n");
  std::vector<double> effects;
  for (const char* crs : {"EPSG:32734", "32734", "+proj=utm +zone=34 +south +datum=WGS84"}) {
    ASSERT_EQ(Import(table, {"--dem", In("dem.tif"), "--dem-crs", crs, "--terrain-radius", "800"}),
              0)
        << crs << ": " << Err();
    effects.push_back(Number(Rows(ReadBytes(In("p_stations.csv")))[0], "terrain_effect"));
  }
  EXPECT_EQ(effects[1], effects[0]);
  EXPECT_EQ(effects[2], effects[0]);
}

// The DEM must not be overwritten by an output.
TEST_F(TerrainImportTest, TheDemIsNoOutput) {
  WriteDem(In("dem.tif"), Grid(20, 100, [](double, double) { return 300.0; }), 32734);
  const std::string before = ReadBytes(In("dem.tif"));
  EXPECT_EQ(Run(TOVREL_IMPORT_PATH, {Table("501000,7299000,300,10,0\n"), In("dem.tif"), "--x", "x",
                                     "--y", "y", "--faa", "faa", "--height", "h", "--dem",
                                     In("dem.tif")}),
            2);
  EXPECT_NE(Err().find("the point file " + In("dem.tif") + " and the DEM " + In("dem.tif") +
                       " are one file"),
            std::string::npos)
      << Err();
  EXPECT_EQ(ReadBytes(In("dem.tif")), before);
}

// The same hill as a geographic DEM and as a projected one (UTM 34S): the stations, given by
// longitude and latitude, get the same nte from either.
TEST_F(TerrainImportTest, GeographicDemAgreesWithProjected) {
  const CoordinateTransform toUtm = CoordinateTransform::Between("EPSG:4326", "EPSG:32734");
  const CoordinateTransform toLonLat = CoordinateTransform::Between("EPSG:32734", "EPSG:4326");
  const double ce = kX0 + 3000, cn = kY0 - 3000;
  const auto hill = [&](double e, double n) {
    return 300 + 700 * std::exp(-((e - ce) * (e - ce) + (n - cn) * (n - cn)) / (2 * 900.0 * 900.0));
  };
  WriteDem(In("utm.tif"), Grid(200, 30, [&](double e, double n) { return hill(kX0 + e, kY0 + n); }),
           32734);
  std::string problem;
  const TransformedPoint corner = *toLonLat.Apply(kX0, kY0, problem);
  HeightGrid geographic;
  geographic.geographic = true;
  geographic.nx = geographic.ny = 220;
  geographic.dx = 0.0003;
  geographic.dy = -0.00027;
  geographic.x0 = corner.x - 0.003;
  geographic.y0 = corner.y + 0.003;
  for (int j = 0; j < geographic.ny; ++j) {
    for (int i = 0; i < geographic.nx; ++i) {
      const TransformedPoint p = *toUtm.Apply(geographic.x0 + (i + 0.5) * geographic.dx,
                                              geographic.y0 + (j + 0.5) * geographic.dy, problem);
      geographic.heights.push_back(static_cast<float>(hill(p.x, p.y)));
    }
  }
  WriteDem(In("lonlat.tif"), geographic, 4326);
  std::string rows;
  for (const double offset : {0.0, 700.0, -1500.0}) {
    rows += std::to_string(ce + offset) + "," + std::to_string(cn + 400) + "," +
            std::to_string(hill(ce + offset, cn + 400)) + ",10,0\n";
  }
  const std::string table = Table(rows);
  ASSERT_EQ(Import(table, {"--dem", In("utm.tif"), "--terrain-radius", "1200"}), 0) << Err();
  const auto projected = Rows(ReadBytes(In("p_stations.csv")));
  ASSERT_EQ(Import(table, {"--dem", In("lonlat.tif"), "--terrain-radius", "1200"}), 0) << Err();
  const auto degrees = Rows(ReadBytes(In("p_stations.csv")));
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(Number(degrees[k], "terrain_effect"), Number(projected[k], "terrain_effect"), 0.05)
        << k;
  }
}

// Stations given by longitude and latitude reach the DEM through the point file's CRS, whatever
// --crs-to names it by: the zone that "utm" chooses and the transverse Mercator that "tmerc"
// makes give the terrain effect that the zone's EPSG code gives.
TEST_F(TerrainImportTest, EveryCrsToReachesTheDem) {
  const auto hill = [](double e, double n) {
    return 300 + 600 * std::exp(-((e - 3000) * (e - 3000) + (n + 3000) * (n + 3000)) / 2e6);
  };
  WriteDem(In("dem.tif"), Grid(200, 30, hill), 32734);
  const CoordinateTransform toLonLat = CoordinateTransform::Between("EPSG:32734", "EPSG:4326");
  std::string problem;
  std::string rows;
  for (const double offset : {0.0, 900.0, -1400.0}) {
    const TransformedPoint at = *toLonLat.Apply(kX0 + 3000 + offset, kY0 - 2600, problem);
    rows += std::to_string(at.x) + "," + std::to_string(at.y) + "," +
            std::to_string(hill(3000 + offset, -2600)) + ",10\n";
  }
  const std::string table = In("lonlat.csv");
  std::ofstream(table, std::ios::binary) << "lon,lat,h,faa\n" << rows;
  std::vector<std::vector<std::map<std::string, std::string>>> maps;
  for (const char* crsTo : {"EPSG:32734", "utm", "tmerc"}) {
    ASSERT_EQ(Run(TOVREL_IMPORT_PATH,
                  {table, In("p.txt"), "--lon", "lon", "--lat", "lat", "--height", "h", "--faa",
                   "faa", "--crs-to", crsTo, "--dem", In("dem.tif"), "--terrain-radius", "1500"}),
              0)
        << crsTo << ": " << Err();
    maps.push_back(Rows(ReadBytes(In("p_stations.csv"))));
    ASSERT_EQ(maps.back().size(), 3u) << crsTo;
  }
  for (std::size_t m = 1; m < maps.size(); ++m) {
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(Number(maps[m][k], "terrain_effect"), Number(maps[0][k], "terrain_effect"),
                  1e-6)
          << m << ", station " << k;
    }
  }
}

// A rugged survey of density 2.40, gravity from the prisms of its DEM: through the import with
// the DEM and the companion, the weighted median of d is 2.40; with the slab it is not.
TEST_F(TerrainImportTest, RecoversAKnownDensityThroughImportAndCompanion) {
  const auto rugged = [](double e, double n) {
    const double cone = std::max(0.0, 1200 - 0.4 * std::hypot(e - 3000, n + 3000));
    return 200 + cone + 120 * std::sin(e / 310) * std::cos(n / 270);
  };
  const HeightGrid grid = Grid(120, 50, rugged);
  WriteDem(In("dem.tif"), grid, 32734);
  TerrainSettings settings;
  settings.radiusM = 166700;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> at(300, 5700);
  std::normal_distribution<double> noise(0, 0.05);
  std::string rows;
  for (int k = 0; k < 400; ++k) {
    const double e = at(random), n = -at(random);
    const TerrainStation station{kX0 + e, kY0 + n, rugged(e, n)};
    const double nte = FullResolutionEffect(grid, settings, station).nte;
    char row[128];
    std::snprintf(row, sizeof row, "%.2f,%.2f,%.3f,%.4f,0\n", station.x, station.y,
                  station.heightM, 2.40 * nte + noise(random));
    rows += row;
  }
  const std::string table = Table(rows);
  // The companion's summary: "... weighted median 2.401 (from ...".
  const auto weightedMedian = [&](const std::vector<std::string>& more) {
    EXPECT_EQ(Import(table, more), 0) << Err();
    EXPECT_EQ(Run(TOVREL_CLI_PATH, {"--quiet", "--decimal-separator", ".", In("p.txt"),
                                    In("result.dat"), "--inner", "300", "--outer", "1500",
                                    "--undefined", "skip"}),
              0)
        << Err();
    const std::string summary = ReadBytes(dir_ / "stdout");
    const std::size_t found = summary.find("weighted median ");
    return found == std::string::npos ? 0.0 : std::stod(summary.substr(found + 16));
  };
  const double withDem = weightedMedian({"--dem", In("dem.tif")});
  const double withSlab = weightedMedian({});
  EXPECT_NEAR(withDem, 2.40, 0.03);
  EXPECT_GT(std::abs(withSlab - 2.40), 0.1) << withSlab;
}

// Tiles of a DEM as a VRT mosaic give what the DEM gives; a terrain radius of 0 gives the slab.
TEST_F(TerrainImportTest, MosaicOfTilesAndTheSlabAtRadiusZero) {
  const auto hills = [](double e, double n) { return 500 + 200 * std::sin(e / 400) * std::cos(n / 300); };
  const HeightGrid whole = Grid(80, 50, hills);
  WriteDem(In("whole.tif"), whole, 32734);
  std::vector<std::string> tiles;
  for (int tj = 0; tj < 2; ++tj) {
    for (int ti = 0; ti < 2; ++ti) {
      HeightGrid tile = whole;
      tile.nx = tile.ny = 40;
      tile.x0 = whole.x0 + ti * 40 * 50;
      tile.y0 = whole.y0 - tj * 40 * 50;
      tile.heights.clear();
      for (int j = 0; j < 40; ++j) {
        for (int i = 0; i < 40; ++i) tile.heights.push_back(whole.At(ti * 40 + i, tj * 40 + j));
      }
      tiles.push_back(In(("tile" + std::to_string(tj * 2 + ti) + ".tif").c_str()));
      WriteDem(tiles.back(), tile, 32734);
    }
  }
  std::vector<const char*> names;
  for (const std::string& t : tiles) names.push_back(t.c_str());
  GDALDatasetH vrt = GDALBuildVRT(In("mosaic.vrt").c_str(), static_cast<int>(names.size()), nullptr,
                                  names.data(), nullptr, nullptr);
  ASSERT_NE(vrt, nullptr);
  GDALClose(vrt);
  // Stations near the tiles' corner, so that each sees all four.
  const std::string table = Table("501950,7298050,500,10,0\n502100,7297900,520,10,0\n");
  ASSERT_EQ(Import(table, {"--dem", In("whole.tif")}), 0) << Err();
  const std::string fromWhole = ReadBytes(In("p.txt"));
  ASSERT_EQ(Import(table, {"--dem", In("mosaic.vrt")}), 0) << Err();
  EXPECT_EQ(ReadBytes(In("p.txt")), fromWhole);
  ASSERT_EQ(Import(table, {"--dem", In("mosaic.vrt"), "--terrain-radius", "0"}), 0) << Err();
  for (const auto& row : Rows(ReadBytes(In("p_stations.csv")))) {
    EXPECT_EQ(row.at("terrain_effect"), row.at("slab"));
  }
}

// Windows too small for one terrain radius: the terrain near the stations from the DEM's cells,
// beyond from block means read by GDAL; the same nte as one window gives, within the bound.
TEST_F(TerrainImportTest, TwoPartsWhereARadiusWindowDoesNotFit) {
  const auto rugged = [](double e, double n) {
    return 900 + 500 * std::sin(e / 700) * std::cos(n / 500) + 200 * std::sin(e / 90 + n / 130);
  };
  WriteDem(In("dem.tif"), Grid(600, 30, rugged), 32734);
  std::string rows;
  for (int k = 0; k < 8; ++k) {
    const double e = 4000 + 1300 * k, n = -4000 - 1100 * k;
    rows += std::to_string(kX0 + e) + "," + std::to_string(kY0 + n) + "," +
            std::to_string(rugged(e, n)) + ",10,0\n";
  }
  const ::Table table = ReadTable("x,y,h,faa,pom\n" + rows);
  ImportOptions options;
  options.x = "x";
  options.y = "y";
  options.faa = "faa";
  options.height = "h";
  options.crsFrom = "EPSG:32734";
  options.dem = In("dem.tif");
  options.terrainRadiusM = 8000;
  ImportOutcome one = ImportStations(table, options);
  ImportOutcome two = one;
  std::FILE* sink = std::tmpfile();
  ASSERT_EQ(ApplyTerrain(one, options, sink), 0);
  ASSERT_EQ(ApplyTerrain(two, options, sink, 3e5), 0);
  std::fclose(sink);
  ASSERT_EQ(one.points.size(), 8u);
  for (std::size_t k = 0; k < one.points.size(); ++k) {
    const double nte = one.points[k].nte;
    EXPECT_NEAR(two.points[k].nte, nte, std::max(0.02, 0.0005 * std::abs(nte))) << k;
  }
}

}  // namespace
