// The companion's GIS outputs as a user makes them: the import and the companion as child
// processes, their outputs read back through GDAL.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gis/geopackage.h"
#include "gis/grid.h"
#include "results/csv_types.h"
#include "tests/gis/gdal_read_back.h"
#include "tests/test_files.h"

// POSIX leaves this declaration to the program. It is passed on so that the child runs in the
// environment of the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The folder comes from the build as a macro, so the tests find their data from any working
// directory.
const std::string kData = TOVREL_TEST_DATA;
const std::string kSurvey = kData + "/../../examples/survey.txt";
// Given to the import as text and parsed again for the comparison, so both sides start from one
// definition.
constexpr char kTmerc22[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

// Starts the import and the companion as child processes whose output and errors go to two files
// in the test's folder. Each run overwrites those files, so Err() speaks of the latest run only.
class GisOutputTest : public testing::Test {
 protected:
  // GDAL opens a file only through a registered driver, so this must come before the first read
  // back; once for the suite is enough.
  static void SetUpTestSuite() { GDALAllRegister(); }

  // Returns the exit status of the child, 128 plus the signal number if a signal ended it (139 for
  // signal 11), or -1 if it could not be started or waited for. It waits for the end, so the
  // output files are complete when it returns.
  int RunProgram(const char* program, const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens its own output files in place of its standard streams, so the streams of the
    // test stay untouched. Truncating removes what an earlier run wrote.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program's path comes first, as argv[0] by convention.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer to the characters held by words, so the list must be complete before they
    // are taken: growing it later could move them. The null pointer added next marks the end of
    // the arguments.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes the program as a path, without a search of PATH, and returns an error
    // number instead of setting errno.
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Takes the arguments by value, so the word put in front does not reach the caller's list.
  int Companion(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--quiet");
    return RunProgram(TOVREL_CLI_PATH, arguments);
  }
  std::string Err() const { return ReadBytes(dir_ / "stderr"); }
  std::string In(const char* name) const { return (dir_ / name).string(); }

  TestFolder folder_{"gis_outputs"};
  // A reference into folder_, which must therefore be declared before it.
  const fs::path& dir_ = folder_.Path();
};

// The CRS the import used reaches the CSV's sidecar, the GeoPackage and the grid, without being
// named again; the GeoPackage holds the CSV's every row and field, with or without a CSV file.
TEST_F(GisOutputTest, TheImportsCrsTravelsToEveryOutput) {
  // The CRS is named here and nowhere else; the later runs give no --crs and must find it beside
  // the point file.
  ASSERT_EQ(RunProgram(TOVREL_IMPORT_PATH,
                       {kData + "/import_quoted_names.csv", In("points.txt"), "--lon", "longitude",
                        "--lat", "latitude", "--height", "height_m", "--gravity", "gravity_mgal",
                        "--station", "station", "--crs-to", kTmerc22}),
            0)
      << Err();
  // Five points are few and far between, so the minimum goes down to 1 and the radii up to 1,000
  // km and 10,000 km.
  ASSERT_EQ(
      Companion({In("points.txt"), In("out.dat"), "--min", "1", "--inner", "1e6", "--outer", "1e7",
                 "--decimal-separator", ".", "--csv", In("out.csv"), "--stations",
                 In("points_stations.csv"), "--gpkg", In("out.gpkg"), "--grid", In("out.tif")}),
      0)
      << Err();
  const Crs imported = ParseCrsOption(kTmerc22);
  const std::optional<Crs> csvCrs = ReadCrsSidecar(In("out.csv"));
  ASSERT_TRUE(csvCrs.has_value());
  // Compares by meaning rather than text, because a CRS written to a file and read back need not
  // keep its wording.
  EXPECT_TRUE(EquivalentCrs(*csvCrs, imported));
  // This note comes out although Companion passes --quiet.
  EXPECT_NE(Err().find("wrote the CRS Transverse Mercator 22\u00b0E, WGS 84 to"), std::string::npos)
      << Err();

  const CsvTable table = ReadCsvTable(In("out.csv"));
  ASSERT_EQ(table.rows.size(), 5u);
  ASSERT_TRUE(table.Column("station").has_value());
  // The column types beside it, one for every column; the point numbers are whole.
  EXPECT_EQ(ReadBytes(In("out.csvt")),
            CsvTypesLine(CsvHeaderColumns(true, false), /*wholePoints=*/true));
  // The types above were built from the expected header; this ties that header to the one in the
  // file.
  EXPECT_EQ(CsvHeaderColumns(true, false), table.columns);
  {
    const Dataset gpkg(In("out.gpkg"));
    ASSERT_NE(gpkg.handle, nullptr);
    OGRLayerH const layer = GDALDatasetGetLayerByName(gpkg.handle, "density");
    ASSERT_NE(layer, nullptr);
    ExpectLayerHoldsTable(layer, table);
    ASSERT_TRUE(CrsOfLayer(layer).has_value());
    EXPECT_TRUE(EquivalentCrs(*CrsOfLayer(layer), imported));
  }
  GDALDatasetH const raster = GDALOpen(In("out.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(raster, nullptr);
  // The text belongs to the open raster, so the CRS is made from it before GDALClose.
  const std::optional<Crs> rasterCrs = CrsOfWkt(GDALGetProjectionRef(raster));
  ASSERT_TRUE(rasterCrs.has_value());
  EXPECT_TRUE(EquivalentCrs(*rasterCrs, imported));
  GDALClose(raster);

  // Without --csv the rows go to the GeoPackage all the same.
  ASSERT_EQ(Companion({In("points.txt"), In("again.dat"), "--min", "1", "--inner", "1e6", "--outer",
                       "1e7", "--decimal-separator", ".", "--stations", In("points_stations.csv"),
                       "--gpkg", In("again.gpkg")}),
            0)
      << Err();
  const Dataset again(In("again.gpkg"));
  ASSERT_NE(again.handle, nullptr);
  // Compared with the table of the first run, so the rows must be the same whether or not a CSV is
  // written beside them.
  ExpectLayerHoldsTable(GDALDatasetGetLayer(again.handle, 0), table);
}

// A survey of its own CRS named by --crs: the grid's geometry and bands as the companion planned.
TEST_F(GisOutputTest, TheGridCoversTheSurveyAtItsStationSpacing) {
  ASSERT_EQ(Companion({kSurvey, In("out.dat"), "--csv", In("out.csv"), "--crs", "EPSG:32734",
                       "--grid", In("out.tif")}),
            0)
      << Err();
  const CsvTable table = ReadCsvTable(In("out.csv"));
  // The expected grid is planned from the CSV of the same run, and without a spacing, as the
  // command gave none.
  const GridPlan plan = PlanGrid(table, std::nullopt);
  EXPECT_NE(Err().find("grid spacing "), std::string::npos) << Err();
  GDALDatasetH const raster = GDALOpen(In("out.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(GDALGetRasterXSize(raster), plan.columns);
  EXPECT_EQ(GDALGetRasterYSize(raster), plan.rows);
  double geoTransform[6];
  GDALGetGeoTransform(raster, geoTransform);
  // In GDAL's six numbers, 0 and 3 are the west and north edges, 1 is the width of a cell and 5
  // its height, negative because rows run from north to south. Exact equality holds the file to
  // the plan without rounding.
  EXPECT_EQ(geoTransform[0], plan.west);
  EXPECT_EQ(geoTransform[1], plan.spacingM);
  EXPECT_EQ(geoTransform[3], plan.north);
  EXPECT_EQ(geoTransform[5], -plan.spacingM);
  // This run asks for no density field, so d is the only band.
  ASSERT_EQ(GDALGetRasterCount(raster), 1);
  EXPECT_STREQ(GDALGetDescription(GDALGetRasterBand(raster, 1)), "d");
  // The bare number and the form with EPSG: in front must name the same CRS.
  EXPECT_TRUE(EquivalentCrs(*CrsOfWkt(GDALGetProjectionRef(raster)), ParseCrsOption("32734")));
  GDALClose(raster);
  EXPECT_TRUE(EquivalentCrs(*ReadCrsSidecar(In("out.csv")), ParseCrsOption("32734")));
}

// Each case must fail before the companion makes any output, with the right status and the right
// first words.
TEST_F(GisOutputTest, BadCrsOrOutputsEndBeforeTheRun) {
  const std::string badSidecar = In("points.prj");
  // A sidecar is found by the name of the point file, so each bad one gets its own copy of the
  // survey, and the example's folder stays as it is.
  fs::copy_file(kSurvey, In("points.txt"));
  // The temporary stream closes at the end of the statement, so the cut text is on disk before any
  // child starts.
  std::ofstream(badSidecar) << "PROJCS[\"cut";
  // A survey in metres with a sidecar in degrees, and one with a sidecar larger than any CRS.
  fs::copy_file(kSurvey, In("degrees.txt"));
  std::ofstream(In("degrees.prj"))
      << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]\n";
  fs::copy_file(kSurvey, In("big.txt"));
  std::ofstream(In("big.prj")) << "garbage";
  // 60 << 20 is 62,914,560 bytes, the size the message must name, against a limit of 1,048,576.
  // Growing the file this way needs no 60 MB of text.
  fs::resize_file(In("big.prj"), 60 << 20);
  const std::string result = In("out.dat");
  const std::string needed = "; x and y are metres on a map, which need a projected CRS in metres";
  // Status 2 stands for what the command line itself gets wrong, status 1 for files: a sidecar
  // that cannot be used or an output that cannot be opened. Messages that stop at an opening
  // bracket leave out the words of PROJ that follow, which may differ between its versions.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the start of the error
  } cases[] = {
      {{kSurvey, result, "--crs", "ff", "--csv", In("a.csv")},
       2,
       "tovrel-density-cli: --crs 'ff': not a CRS: --crs takes an EPSG code"},
      {{kSurvey, result, "--crs", "wgs", "--gpkg", In("a.gpkg")},
       2,
       "tovrel-density-cli: --crs 'wgs': not a CRS: --crs takes an EPSG code"},
      {{kSurvey, result, "--crs", "EPSG:4326", "--csv", In("a.csv")},
       2,
       "tovrel-density-cli: --crs 'EPSG:4326': WGS 84 (EPSG:4326) is a geographic CRS, whose "
       "coordinates are degrees of longitude and latitude" +
           needed + "\n"},
      {{kSurvey, result, "--crs", "EPSG:4978", "--grid", In("a.tif")},
       2,
       "tovrel-density-cli: --crs 'EPSG:4978': WGS 84 (EPSG:4978) is a geocentric CRS"},
      {{kSurvey, result, "--crs", "EPSG:5773", "--csv", In("a.csv")},
       2,
       "tovrel-density-cli: --crs 'EPSG:5773': EGM96 height (EPSG:5773) is a vertical CRS"},
      {{kSurvey, result, "--crs", "EPSG:32734+5773", "--csv", In("a.csv")},
       2,
       "tovrel-density-cli: --crs 'EPSG:32734+5773': WGS 84 / UTM zone 34S + EGM96 height is a "
       "compound CRS"},
      {{In("degrees.txt"), result, "--gpkg", In("a.gpkg")},
       1,
       "tovrel-density-cli: " + In("degrees.prj") +
           ": WGS 84 is a geographic CRS, whose coordinates are degrees of longitude and "
           "latitude; the x and y of " +
           In("degrees.txt") + " are metres on a map, which need a projected CRS in metres\n"},
      {{In("big.txt"), result, "--csv", In("a.csv")},
       1,
       "tovrel-density-cli: " + In("big.prj") + ": the CRS sidecar of " + In("big.txt") +
           " is 62914560 bytes, more than the 1048576 bytes (1 MB) a CRS file may hold, so it is "
           "not read\n"},
      {{kSurvey, result, "--crs", "EPSG:999999", "--csv", In("a.csv")},
       2,
       "tovrel-density-cli: --crs 'EPSG:999999': not a CRS that PROJ knows ("},
      {{kSurvey, result, "--crs", "+proj=tmerc +lon_0=x", "--gpkg", In("a.gpkg")},
       2,
       "tovrel-density-cli: --crs '+proj=tmerc +lon_0=x': not a CRS that PROJ knows ("},
      {{In("points.txt"), result, "--gpkg", In("a.gpkg")},
       1,
       "tovrel-density-cli: " + badSidecar + ": PROJ cannot read it as a CRS ("},
      {{kSurvey, result, "--gpkg", In("no folder/a.gpkg")},
       1,
       "tovrel-density-cli: Error by opening file " + In("no folder/a.gpkg") +
           ": No such file or directory\n"},
      {{kSurvey, result, "--grid", In("no folder/a.tif")},
       1,
       "tovrel-density-cli: Error by opening file " + In("no folder/a.tif") +
           ": No such file or directory\n"},
      {{kSurvey, result, "--gpkg", kSurvey},
       2,
       "tovrel-density-cli: the point file " + kSurvey + " and the GeoPackage of --gpkg " +
           kSurvey + " are one file; each output needs a file of its own\n"},
      {{kSurvey, result, "--grid", In("a.tif"), "--grid-spacing", "0"},
       2,
       "tovrel-density-cli: --grid-spacing takes a positive number of metres, not '0'\n"},
      {{kSurvey, result, "--grid", In("a.tif"), "--grid-spacing", "-50"},
       2,
       "tovrel-density-cli: --grid-spacing takes a positive number of metres, not '-50'\n"},
      {{kSurvey, result, "--grid", In("a.tif"), "--grid-spacing", "1,5"},
       2,
       "tovrel-density-cli: --grid-spacing takes a positive number of metres, not '1,5'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Companion(c.arguments), c.status);
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // errors begin.
    EXPECT_EQ(Err().rfind(c.message, 0), 0u) << Err();
    // All cases share one result path, so this is checked after each of them: a file left by one
    // case would otherwise be blamed on a later one.
    EXPECT_FALSE(fs::exists(result));
  }
  // The cases share these names too, so one look after the loop covers every case.
  EXPECT_FALSE(fs::exists(In("a.gpkg")));
  EXPECT_FALSE(fs::exists(In("a.tif")));
  EXPECT_FALSE(fs::exists(In("a.csv")));
}

TEST_F(GisOutputTest, SaysWhatItCannotGrid) {
  // A grid of a gigacell: refused with its size, the run's own files kept.
  EXPECT_EQ(Companion({kSurvey, In("out.dat"), "--grid", In("a.tif"), "--grid-spacing", "0.5"}), 2);
  // The number of cells depends on the extent of the survey, unlike a spacing of 0, which is
  // refused outright. At 0.5 m a square kilometre takes 4,000,000 cells, so the limit of 2^28 is
  // reached at about 67 km².
  EXPECT_NE(Err().find("tovrel-density-cli: --grid-spacing '0.5' would make a raster of "),
            std::string::npos)
      << Err();
  EXPECT_NE(Err().find(" cells, more than 268435456 (2^28)\n"), std::string::npos) << Err();
  // The refusal comes after the run proper, so its result file is there although the status is 2.
  EXPECT_TRUE(fs::exists(In("out.dat")));
  EXPECT_FALSE(fs::exists(In("a.tif")));

  // No point passes its minimum: no d band and, with nothing else to grid, no grid.
  EXPECT_EQ(Companion({kSurvey, In("out.dat"), "--min", "100000", "--grid", In("a.tif"), "--csv",
                       In("out.csv")}),
            1);
  // Two lines in this order: the band is given up first, and the grid only because no other band
  // is left.
  EXPECT_NE(Err().find("tovrel-density-cli: no trusted point: the grid has no d band\n"
                       "tovrel-density-cli: nothing to grid; " +
                       In("a.tif") + " not written\n"),
            std::string::npos)
      << Err();
  // This survey has no sidecar and the command no --crs. That is a warning, not an error, and it
  // leaves the CSV without a .prj file.
  EXPECT_NE(Err().find("warning: no CRS is known"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(In("a.tif")));
  EXPECT_FALSE(fs::exists(In("out.prj")));
}

}  // namespace
