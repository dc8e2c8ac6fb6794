#include "import/survey_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.h"
#include "import/import_run.h"
#include "import/station_import.h"
#include "tests/import/import_with_report.h"
#include "tests/test_files.h"

namespace {

const std::string kSurvey =
    std::string(TOVREL_TEST_DATA) + "/../../examples/southern-africa-gravity.csv";

TEST(SpanOfLongitudes, TakesTheSmallestArcThatHoldsThemAll) {
  const struct {
    std::vector<double> longitudes;
    double west, east, width;
  } cases[] = {
      {{20, 10, 15}, 10, 20, 10},
      {{179, -179}, 179, -179, 2},  // across the antimeridian
      {{-170, 170, 175}, 170, -170, 20},
      {{-90, 0, 90, 180}, -90, 180, 270},  // four equal gaps: the one across ±180 is left out
      {{33.5}, 33.5, 33.5, 0},
      {{190, -10}, -170, -10, 160},  // beyond ±180, on the circle
  };
  for (const auto& c : cases) {
    const LongitudeSpan span = SpanOfLongitudes(c.longitudes);
    SCOPED_TRACE(c.width);
    EXPECT_NEAR(span.westDeg, c.west, 1e-12);
    EXPECT_NEAR(span.eastDeg, c.east, 1e-12);
    EXPECT_NEAR(span.widthDeg, c.width, 1e-12);
  }
  EXPECT_NEAR((LongitudeSpan{170, -170, 20}).MiddleDeg(), 180, 1e-12);
}

// The limit for utm is what a UTM zone has at its own edge: 3° from the central meridian on the
// equator, k = 0.9996 (1 + (1 + e'²) x² / 2 + 5 x⁴ / 24) with x = 3° in radians, to fourth order.
TEST(LargestScaleError, IsThatOfTheStationFarthestFromTheMeridian) {
  const double edge = 3 * M_PI / 180;
  const ScaleError atEdge = LargestScaleError("EPSG:32634", 21, {21.5, 24, 18.5}, {10, 0, 40});
  EXPECT_EQ(atEdge.station, 1u);
  constexpr double kSecondEccentricitySquared = 0.0067394967;  // WGS 84
  const double x2 = edge * edge;
  EXPECT_NEAR(atEdge.error,
              0.9996 * (1 + (1 + kSecondEccentricitySquared) * x2 / 2 + 5 * x2 * x2 / 24) - 1,
              1e-7);
  EXPECT_LT(atEdge.error, kUtmScaleErrorLimit);
  // Near the meridian the error is UTM's 0.9996.
  EXPECT_NEAR(LargestScaleError("EPSG:32634", 21, {21}, {10}).error, 4e-4, 1e-9);
  EXPECT_TRUE(std::isinf(LargestScaleError("EPSG:32634", 21, {21, 120}, {0, 0}).error));
}

// The southern African survey spans 21° of longitude: far too wide for one UTM zone, which is
// refused with the figures; its own transverse Mercator holds it, under a name a GIS shows, and
// gives the eastings of the same projection written by hand.
TEST(SurveyCrs, RefusesUtmForTheWideSurveyAndMakesItsOwnTransverseMercator) {
  const TestFolder folder("import_tmerc");
  const std::string points = (folder.Path() / "sa.txt").string();
  const std::vector<std::string> columns = {"--lon",     "longitude",    "--lat",
                                            "latitude",  "--height",     "height_sea_level_m",
                                            "--gravity", "gravity_mgal", "--crs-to"};
  const auto import = [&](std::string crsTo, std::string& report) {
    std::vector<std::string> arguments = {kSurvey, points};
    arguments.insert(arguments.end(), columns.begin(), columns.end());
    arguments.push_back(std::move(crsTo));
    return ImportWithReport(arguments, report);
  };
  std::string report;
  EXPECT_EQ(import("utm", report), kImportExitBadUsage);
  EXPECT_EQ(report,
            "tovrel-density-import: --crs-to utm: the survey spans 20.84° of longitude (11.91°E to "
            "32.75°E); in UTM zone 35S (EPSG:32735), the zone of its centre, its scale error "
            "reaches 3.2% (line 14031, 11.91°E 18.21°S), more than the 0.1% that UTM keeps within "
            "its zones; use --crs-to tmerc, a transverse Mercator on the survey's own central "
            "meridian (Transverse Mercator 22°E 26°S, WGS 84, largest scale error 1.4%)\n"
            "Try 'tovrel-density-import --help' for more information.\n");
  EXPECT_FALSE(std::filesystem::exists(points));

  ASSERT_EQ(import("tmerc", report), kImportExitDone) << report;
  EXPECT_NE(report.find("\ntovrel-density-import: Transverse Mercator 22°E 26°S, WGS 84, on the "
                        "survey's own central meridian and middle latitude: the survey spans "
                        "20.84° of longitude (11.91°E to 32.75°E), and its largest scale error "
                        "is 1.4% (line 10829)\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("wrote the CRS Transverse Mercator 22°E 26°S, WGS 84 to "),
            std::string::npos)
      << report;
  const std::string prj = ReadBytes(folder.Path() / "sa.prj");
  EXPECT_TRUE(
      prj.starts_with("PROJCS[\"Transverse Mercator 22°E 26°S, WGS 84\",GEOGCS[\"WGS 84\","))
      << prj;
  EXPECT_TRUE(EquivalentCrs(*ReadCrsSidecar(points),
                            ParseCrsOption("+proj=tmerc +lat_0=-26 +lon_0=22 +datum=WGS84")));
  // The first station, in the README's projection by hand (+lon_0=22): x -337289.3393272178.
  EXPECT_TRUE(ReadBytes(points).starts_with("x y point nte faa pom\n-337289.3393272178 "));
}

// A survey wider than any transverse Mercator holds: both are refused, with what to do instead.
TEST(SurveyCrs, RefusesASurveyTooWideForItsOwnTransverseMercator) {
  const std::vector<double> lons = {-20, 0, 20}, lats = {0, 0, 0};
  const std::vector<std::size_t> lines = {2, 3, 4};
  const struct {
    const char* how;
    const char* message;
  } cases[] = {
      {"tmerc",
       "--crs-to tmerc: the survey spans 40.00° of longitude (20.00°W to 20.00°E); even on its "
       "own central meridian, in the Transverse Mercator 0°E 0°N, WGS 84, its scale error reaches "
       "6.5% (line 2, 20.00°W 0.00°N), more than the 2% accepted; split the survey into parts, "
       "or give a projection of its shape as a PROJ string (a Lambert conformal conic, +proj=lcc, "
       "suits one wider east-west than north-south)"},
      {"utm",
       "--crs-to utm: the survey spans 40.00° of longitude (20.00°W to 20.00°E); in UTM zone 31N "
       "(EPSG:32631), the zone of its centre, its scale error reaches 8.7% (line 2, 20.00°W "
       "0.00°N), more than the 0.1% that UTM keeps within its zones; the survey is too wide even "
       "for a transverse Mercator on its own central meridian (6.5%, more than 2%): split the "
       "survey into parts, or give a projection of its shape as a PROJ string (a Lambert "
       "conformal conic, +proj=lcc, suits one wider east-west than north-south)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    try {
      ChooseSurveyCrs(c.how, lons, lats, lines);
      ADD_FAILURE() << "not refused";
    } catch (const ImportUsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
