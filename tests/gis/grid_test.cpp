/*
 * Follows a result table to a GeoTIFF and back: PlanGrid settles the raster's size, spacing and
 * nodata limit, GridBands collects the values of each band, and WriteGrid makes the file from
 * both, which the tests then open through GDAL. The shared survey puts its stations on cell
 * centres, so cells can be compared with station values exactly. TableOf turns that survey into
 * the text table that PlanGrid and GridBands take. GDALAllRegister has to run before a test opens
 * a raster itself.
 */
#include "gis/grid.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "gis/gis_error.h"
#include "tests/test_files.h"

namespace {

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// whatever the locale, so station values pass through the table's strings unchanged. Such a text
// has at most 24 characters, so 32 are enough.
std::string Text(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

struct Station {
  double x, y, d;
  bool passed;
  double se;
};

// A survey of 1 km spacing whose stations sit on the centres of 1 km cells: a block of 10 x 8 and,
// 11 km east across an empty stretch, a column of 8.
std::vector<Station> BlockAndColumn() {
  // Each pass over j adds ten stations of the block and then one of the far column, so block
  // station (i, j) has index 11 j + i. The tests rely on this order when they pick stations by
  // index.
  std::vector<Station> stations;
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 10; ++i) {
      // The two small steps make d different at every station of the block, so a value that lands
      // in the wrong cell shows up.
      stations.push_back({500.0 + 1000 * i, 500.0 + 1000 * j, 2 + 0.01 * i + 0.001 * j, true, 0.1});
    }
    stations.push_back({20500, 500.0 + 1000 * j, 2.5, true, 0.1});
  }
  // An untrusted estimate (se(d) beyond twice the median) and a point below its minimum.
  stations[12].d = 40;
  // Index 12 is i = 1, j = 1, inside the block, where the stations around it have d between 2 and
  // 2.1; its own 40 would stand out at once.
  stations[12].se = 10;
  // Index 30 is 11 * 2 + 8, the station at x 8500, y 2500.
  stations[30].passed = false;
  return stations;
}

// Points are numbered from 1 in station order. A station that did not pass gets blank d and se_d,
// but its field columns stay filled, so the d band and the field bands rest on different sets of
// stations.
CsvTable TableOf(const std::vector<Station>& stations, bool withField) {
  CsvTable table;
  table.columns = {"point", "x", "y", "d", "passed", "se_d", "status"};
  if (withField) table.columns.insert(table.columns.end(), {"rho_field", "bouguer_field"});
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const Station& s = stations[k];
    std::vector<std::string> row = {std::to_string(k + 1),
                                    Text(s.x),
                                    Text(s.y),
                                    s.passed ? Text(s.d) : "",
                                    s.passed ? "1" : "0",
                                    s.passed ? Text(s.se) : "",
                                    s.passed ? "ok" : "below_minimum"};
    if (withField) {
      row.push_back(Text(2.67));
      // The first row has a blank bouguer_field, to cover a missing value in a field column. The
      // others rise by 0.5 per station, e.g. -94 for k = 12.
      row.push_back(k == 0 ? "" : Text(-100 + 0.5 * static_cast<double>(k)));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Keeps the dataset open for its own scope and closes it at the end. A failed open leaves handle
// null, so tests assert on it before they read cells.
struct Raster {
  explicit Raster(const std::string& path) : handle(GDALOpen(path.c_str(), GA_ReadOnly)) {}
  ~Raster() {
    if (handle != nullptr) GDALClose(handle);
  }
  // Reads a window of one cell. Bands count from 1, columns from 0 at the west and rows from 0 at
  // the north edge.
  float At(int band, int column, int row) const {
    float value = 0;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(handle, band), GF_Read, column, row, 1, 1, &value, 1,
                           1, GDT_Float32, 0, 0),
              CE_None);
    return value;
  }
  GDALDatasetH handle;
};

TEST(WriteGrid, GridsTheTrustedDAndTheFieldInTheirCrs) {
  GDALAllRegister();
  const TestFolder folder("gis_grid");
  const std::string path = (folder.Path() / "density.tif").string();
  const std::vector<Station> stations = BlockAndColumn();
  const CsvTable table = TableOf(stations, true);
  const GridPlan plan = PlanGrid(table, std::nullopt);
  // The nearest neighbour of every station is 1000 m away, and the nodata limit is three such
  // spacings.
  EXPECT_EQ(plan.stationSpacingM, 1000);
  EXPECT_EQ(plan.spacingM, 1000);
  EXPECT_EQ(plan.nodataLimitM, 3000);
  std::vector<std::string> notes;
  const std::vector<GridBand> bands = GridBands(table, notes);
  EXPECT_TRUE(notes.empty());
  const Crs crs = ParseCrsOption("EPSG:32734");
  WriteGrid(bands, plan, path, crs);
  // The folder must hold density.tif alone: no temporary file and, for a CRS with an EPSG code, no
  // sidecar.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);

  const Raster raster(path);
  ASSERT_NE(raster.handle, nullptr);
  EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(raster.handle)), "GTiff");
  // Station centres run from x 500 to 20500 and from y 500 to 7500, which takes 21 by 8 cells of
  // 1000 m.
  EXPECT_EQ(GDALGetRasterXSize(raster.handle), 21);
  EXPECT_EQ(GDALGetRasterYSize(raster.handle), 8);
  double geoTransform[6];
  ASSERT_EQ(GDALGetGeoTransform(raster.handle, geoTransform), CE_None);
  // The origin is the north-west corner of the raster, half a cell out from the outermost centres:
  // 500 - 500 = 0 and 7500 + 500 = 8000. The cell height is negative because rows run southwards.
  const double expected[6] = {0, 1000, 0, 8000, 0, -1000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(geoTransform[i], expected[i]) << i;
  std::string problem;
  const std::optional<Crs> back = Crs::FromDefinition(GDALGetProjectionRef(raster.handle), problem);
  ASSERT_TRUE(back.has_value()) << problem;
  EXPECT_TRUE(EquivalentCrs(*back, crs));

  ASSERT_EQ(GDALGetRasterCount(raster.handle), 3);
  const char* const names[] = {"d", "rho_field", "bouguer_field"};
  const char* const units[] = {"g/cm3", "g/cm3", "mGal"};
  for (int b = 1; b <= 3; ++b) {
    GDALRasterBandH const band = GDALGetRasterBand(raster.handle, b);
    EXPECT_STREQ(GDALGetDescription(band), names[b - 1]);
    EXPECT_STREQ(GDALGetRasterUnitType(band), units[b - 1]);
    int hasNodata = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(band, &hasNodata), kGridNodata);
    EXPECT_TRUE(hasNodata);
  }

  // A cell whose centre is a trusted station holds its d; the untrusted one's cell lies within
  // its trusted neighbours' values; the empty stretch is nodata.
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const Station& s = stations[k];
    const int column = static_cast<int>(s.x / 1000);
    // Rows count down from the north edge at 8000: y 7500 gives 0.5, cut to row 0, and y 500 gives
    // 7.5, cut to row 7.
    const int row = static_cast<int>((8000 - s.y) / 1000);
    SCOPED_TRACE("station " + std::to_string(k));
    if (k == 12) {
      const float value = raster.At(1, column, row);
      EXPECT_GE(value, 2.0f);
      EXPECT_LE(value, 2.1f);
    } else if (s.passed) {
      // The band is read as Float32, so the expected double is narrowed the same way before the
      // exact comparison.
      EXPECT_EQ(raster.At(1, column, row), static_cast<float>(s.d));
    }
    // The trust filter is for d only: stations 12 and 30 must keep their own values in both field
    // bands.
    EXPECT_EQ(raster.At(2, column, row), 2.67f);
    if (k != 0) {
      EXPECT_EQ(raster.At(3, column, row), static_cast<float>(-100 + 0.5 * static_cast<double>(k)));
    }
  }
  for (int row = 0; row < 8; ++row) {
    // The centres of these columns, x 13500, 14500 and 16500, lie at least 4000 m from the block's
    // last station at 9500 and from the column at 20500, beyond the limit of 3000 m.
    for (const int column : {13, 14, 16}) {
      for (int b = 1; b <= 3; ++b) EXPECT_EQ(raster.At(b, column, row), kGridNodata);
    }
    // Within three station spacings of the block: a value.
    EXPECT_NE(raster.At(1, 12, row), kGridNodata);
  }
}

// A custom CRS, which GeoTIFF's keys hold only by its parameters, goes as its WKT into the grid's
// .aux.xml, so that GDAL reads back the very CRS of the .prj, named; a CRS with an EPSG code
// needs none, and a grid written anew over one with a sidecar leaves no old sidecar behind.
TEST(WriteGrid, KeepsACustomCrsAsItsWkt) {
  GDALAllRegister();
  const TestFolder folder("gis_grid_crs");
  const std::string path = (folder.Path() / "density.tif").string();
  const CsvTable table = TableOf(BlockAndColumn(), false);
  const GridPlan plan = PlanGrid(table, std::nullopt);
  std::vector<std::string> notes;
  const std::vector<GridBand> bands = GridBands(table, notes);
  // Brings both CRSs to the same WKT version, so that equal text means an equal definition and
  // name. The text is allocated by GDAL and has to go back through CPLFree.
  const auto compared = [](OGRSpatialReferenceH srs) {
    const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
    char* text = nullptr;
    EXPECT_EQ(OSRExportToWktEx(srs, &text, options), OGRERR_NONE);
    std::string result = text != nullptr ? text : "";
    CPLFree(text);
    return result;
  };
  const Crs custom = ParseCrsOption("+proj=tmerc +lon_0=22 +datum=WGS84 +units=m");
  WriteGrid(bands, plan, path, custom);
  EXPECT_TRUE(std::filesystem::exists(path + ".aux.xml"));
  {
    // The inner scope closes this dataset before the second WriteGrid replaces the file under the
    // same path.
    const Raster raster(path);
    ASSERT_NE(raster.handle, nullptr);
    // This reference is created here and must be released, while the one from GDALGetSpatialRef
    // belongs to the dataset and must not be.
    OGRSpatialReferenceH const prj = OSRNewSpatialReference(custom.Wkt().c_str());
    EXPECT_EQ(compared(GDALGetSpatialRef(raster.handle)), compared(prj));
    EXPECT_STREQ(OSRGetName(GDALGetSpatialRef(raster.handle)),
                 "Transverse Mercator 22\u00b0E, WGS 84");
    OSRRelease(prj);
  }
  WriteGrid(bands, plan, path, ParseCrsOption("EPSG:32734"));
  EXPECT_FALSE(std::filesystem::exists(path + ".aux.xml"));
  const Raster raster(path);
  ASSERT_NE(raster.handle, nullptr);
  // A null key asks for the code of the CRS as a whole and not of one of its parts.
  EXPECT_STREQ(OSRGetAuthorityCode(GDALGetSpatialRef(raster.handle), nullptr), "32734");
}

TEST(GridBands, WithoutATrustedPointHaveNoDBand) {
  std::vector<Station> stations = BlockAndColumn();
  // With passed false everywhere, TableOf leaves every d blank, while the field columns still give
  // two bands.
  for (Station& s : stations) s.passed = false;
  std::vector<std::string> notes;
  const std::vector<GridBand> bands = GridBands(TableOf(stations, true), notes);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].name, "rho_field");
  EXPECT_EQ(notes, std::vector<std::string>{"no trusted point: the grid has no d band"});
  notes.clear();
  // Without field columns no band is left at all, and the result is an empty list, not an
  // exception.
  EXPECT_TRUE(GridBands(TableOf(stations, false), notes).empty());
}

TEST(PlanGrid, RefusesASpacingThatCannotMakeARaster) {
  const CsvTable table = TableOf(BlockAndColumn(), false);
  // The outermost stations are 20000 m by 7000 m apart, so a spacing of 0.5 m needs 20000 / 0.5 +
  // 1 = 40001 columns and 7000 / 0.5 + 1 = 14001 rows.
  const struct {
    double spacing;
    const char* message;
  } cases[] = {
      {0, "--grid-spacing '0': the spacing must be a positive number of metres"},
      {-5, "--grid-spacing '-5': the spacing must be a positive number of metres"},
      {std::nan(""), "--grid-spacing 'nan': the spacing must be a positive number of metres"},
      {INFINITY, "--grid-spacing 'inf': the spacing must be a positive number of metres"},
      {0.5,
       "--grid-spacing '0.5' would make a raster of 40001 x 14001 = 560054001 cells, more than "
       "268435456 (2^28)"},
      {1e-300, "--grid-spacing '1e-300' would make a raster of "},
  };
  for (const auto& c : cases) {
    try {
      PlanGrid(table, c.spacing);
      ADD_FAILURE() << c.spacing;
    } catch (const GisUsageError& error) {
      // Position 0 means that the error begins with the expected text, which lets the 1e-300 case
      // leave the cell counts open.
      EXPECT_EQ(std::string(error.what()).find(c.message), 0u) << error.what();
    }
  }
  // A spacing beyond the survey: one cell, which holds stations and so a value.
  const GridPlan one = PlanGrid(table, 1e6);
  EXPECT_EQ(one.columns * one.rows, 1);
  // Half the diagonal of the cell, about 707107 m, is the farthest a station in it can be from its
  // centre. Three station spacings, 3000 m, could miss them all and leave the only cell without a
  // value.
  EXPECT_GE(one.nodataLimitM, 1e6 * std::sqrt(0.5));
}

TEST(DefaultGridSpacing, IsARoundNumberNotAboveTheStationSpacing) {
  // The expected spacings are 1, 2 or 5 times a power of ten, the largest that does not exceed the
  // station spacing: 3412.5 goes down to 2000, not to the nearer 5000, and 1000 stays as it is.
  const struct {
    double station, grid;
  } cases[] = {{5400, 5000}, {3412.5, 2000}, {1000, 1000}, {1999, 1000}, {0.7, 0.5}, {25, 20}};
  for (const auto& c : cases) EXPECT_EQ(DefaultGridSpacing(c.station), c.grid) << c.station;
}

TEST(WriteGrid, ThatCannotBeWrittenSaysWhy) {
  const CsvTable table = TableOf(BlockAndColumn(), false);
  std::vector<std::string> notes;
  const std::string path = "/nonexistent_tovrel_folder/density.tif";
  try {
    WriteGrid(GridBands(table, notes), PlanGrid(table, std::nullopt), path, std::nullopt);
    ADD_FAILURE() << "written";
  } catch (const GisError& error) {
    // The text must begin with the path; the cause after the colon is left open.
    EXPECT_EQ(std::string(error.what()).find("Error by writing file " + path + ": "), 0u)
        << error.what();
  }
}

}  // namespace
