#include "import/station_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "tests/test_files.h"

namespace {

const std::string kData = TOVREL_TEST_DATA;
constexpr char kTmerc22[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

// GRS80 normal gravity by Moritz's series (Geodetic Reference System 1980), good to 1e-4 mGal;
// independent of Somigliana's closed formula of the import.
double SeriesNormalGravity(double latitudeDeg) {
  const double s = std::sin(latitudeDeg * 3.14159265358979323846 / 180.0);
  const double s2 = s * s;
  return 978032.67715 *
         (1 + s2 * (0.0052790414 + s2 * (0.0000232718 + s2 * (0.0000001262 + s2 * 0.0000000007))));
}

ImportOptions LonLatGravity(const char* crsTo) {
  ImportOptions options;
  options.lon = "longitude";
  options.lat = "LATITUDE";  // names are matched without regard to case
  options.height = "height_m";
  options.gravity = "5";  // or by number
  options.station = "station";
  options.crsTo = crsTo;
  return options;
}

std::vector<std::string> Reasons(const ImportOutcome& outcome) {
  std::vector<std::string> reasons;
  for (const LeftOutRow& row : outcome.leftOut) reasons.push_back(row.reason);
  return reasons;
}

TEST(ImportStations, ProjectsNamedStationsAndReducesTheirGravity) {
  const Table table = ReadTable(ReadBytes(kData + "/import_quoted_names.csv"));
  const ImportOutcome outcome = ImportStations(table, LonLatGravity(kTmerc22));
  EXPECT_EQ(outcome.rowsRead, 5u);
  EXPECT_TRUE(outcome.leftOut.empty());
  ASSERT_EQ(outcome.points.size(), 5u);

  // On the central meridian x is 0 and y the meridian arc from the equator: 0 at the equator,
  // 4,984,944.378 m to 45° on the WGS 84 ellipsoid.
  EXPECT_NEAR(outcome.points[0].x, 0, 1e-6);
  EXPECT_NEAR(outcome.points[0].y, 0, 1e-6);
  EXPECT_NEAR(outcome.points[1].x, 0, 1e-6);
  EXPECT_NEAR(outcome.points[1].y, 4984944.378, 1e-3);

  const struct {
    double latitude, height, gravity;
  } stations[] = {{0, 0, 978032.67715},
                  {45, 100, 980619.0},
                  {-30.25, 1234.5, 979000.25},
                  {10, -12, 978100},
                  {-1, 7.5, 978040}};
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    SCOPED_TRACE(i);
    const ImportedPoint& p = outcome.points[i];
    const auto& s = stations[i];
    EXPECT_EQ(p.point, static_cast<double>(i + 1));
    EXPECT_NEAR(p.faa, s.gravity - SeriesNormalGravity(s.latitude) + 0.3086 * s.height, 2e-4);
    EXPECT_NEAR(p.nte, 0.041933979 * s.height, 1e-6);
    EXPECT_EQ(p.pom, 0);
  }
  EXPECT_EQ(outcome.points[3].station, "Two\nlines");
}

TEST(ImportStations, WritesTheStationMap) {
  const Table table = ReadTable(ReadBytes(kData + "/import_quoted_names.csv"));
  EXPECT_EQ(StationMapText(ImportStations(table, LonLatGravity(kTmerc22))),
            "point,station,Longitude,Latitude\r\n"
            "1,GS0117,22,0\r\n"
            "2,\"Hill, north\",22,45\r\n"
            "3,\"The \"\"Old\"\" Mill\",22.5,-30.25\r\n"
            "4,\"Two\nlines\",21.5,10\r\n"
            "5,Last,23,-1\r\n");
}

TEST(ImportStations, GivesThePublishedUtmCoordinates) {
  // J. P. Snyder, Map Projections: A Working Manual (USGS Professional Paper 1395, 1987), the
  // numerical example of the ellipsoidal transverse Mercator: 40°30'N, 73°30'W on the Clarke 1866
  // ellipsoid, central meridian 75°W, k0 = 0.9996, gives x = 127,106.5 m, y = 4,484,124.4 m; with
  // the UTM false easting of 500,000 m that is zone 18N of NAD27 (EPSG:26718).
  const Table table = ReadTable("lon,lat,faa,h\n-73.5,40.5,1,2\n");
  ImportOptions options;
  options.lon = "lon";
  options.lat = "lat";
  options.faa = "faa";
  options.height = "h";
  options.crsFrom = "EPSG:4267";
  options.crsTo = "26718";
  const ImportOutcome outcome = ImportStations(table, options);
  ASSERT_EQ(outcome.points.size(), 1u);
  EXPECT_NEAR(outcome.points[0].x, 627106.5, 0.05);
  EXPECT_NEAR(outcome.points[0].y, 4484124.4, 0.05);

  // Back from those x and y to the latitude of the normal gravity.
  const Table projected = ReadTable("x y g h\n627106.4674 4484124.4344 980300 0\n");
  ImportOptions fromXy;
  fromXy.x = "x";
  fromXy.y = "y";
  fromXy.gravity = "g";
  fromXy.height = "h";
  fromXy.crsFrom = "EPSG:26718";
  const ImportOutcome reduced = ImportStations(projected, fromXy);
  ASSERT_EQ(reduced.points.size(), 1u);
  EXPECT_EQ(reduced.points[0].x, 627106.4674);
  EXPECT_NEAR(reduced.points[0].faa, 980300 - SeriesNormalGravity(40.5), 2e-4);
}

TEST(ImportStations, ChoosesTheUtmZoneOfTheSurveysCentre) {
  const Table table = ReadTable(ReadBytes(kData + "/import_quoted_names.csv"));
  const ImportOutcome outcome = ImportStations(table, LonLatGravity("utm"));
  EXPECT_EQ(outcome.chosenUtm, "EPSG:32634");  // centre 22.25°E, 7.375°N
  // 1° east of the zone's central meridian (21°E) on the equator: about 111.3 km.
  EXPECT_NEAR(outcome.points[0].x, 500000 + 111290, 100);
}

TEST(UtmCrsFor, NamesTheZoneAndHemisphere) {
  const struct {
    double lon, lat;
    const char* expected;
  } cases[] = {{-73.5, 40.5, "EPSG:32618"}, {18.34, -34.1, "EPSG:32734"}, {3, 0, "EPSG:32631"},
               {-180, 10, "EPSG:32601"},    {180, -10, "EPSG:32760"},     {-0.5, 51, "EPSG:32630"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(UtmCrsFor(c.lon, c.lat), c.expected);
  }
}

TEST(ImportStations, ReportsRowsLeftOutWithTheirLines) {
  const Table table = ReadTable(ReadBytes(kData + "/import_missing_and_text_values.csv"));
  ImportOptions options;
  options.x = "x";
  options.y = "y";
  options.height = "elev";
  options.faa = "faa";
  options.point = "id";
  const ImportOutcome outcome = ImportStations(table, options);
  EXPECT_EQ(Reasons(outcome),
            (std::vector<std::string>{"line 3: y is missing", "line 4: elev is missing",
                                      "line 5: 'high' in elev is not a number"}));
  EXPECT_EQ(outcome.leftOut[2].kind, LeftOutKind::kNotANumber);
  ASSERT_EQ(outcome.points.size(), 2u);
  EXPECT_EQ(outcome.points[1].point, 5);

  // Values that are numbers but whose free-air anomaly is not.
  ImportOptions huge;
  huge.x = "x";
  huge.y = "y";
  huge.lat = "lat";
  huge.gravity = "g";
  huge.height = "h";
  EXPECT_EQ(Reasons(ImportStations(
                ReadTable("x,y,lat,g,h\n0,0,10,1.7e308,1.7e308\n1,1,10,978000,0\n"), huge)),
            (std::vector<std::string>{"line 2: faa or nte is too large for a number"}));
  EXPECT_EQ(outcome.points[1].faa, 70);
}

TEST(ImportStations, TakesOnlyIntegersAsPointNumbers) {
  const Table table = ReadTable(
      "n,x,y,faa,nte\n1.5,0,0,0,0\nGS0117,1,1,0,0\n-7,2,2,0,0\n+8,3,3,0,0\n1e3,4,4,0,0\n"
      "9007199254740993,5,5,0,0\n");
  ImportOptions options;
  options.x = "x";
  options.y = "y";
  options.faa = "faa";
  options.nte = "nte";
  options.point = "n";
  const ImportOutcome outcome = ImportStations(table, options);
  EXPECT_EQ(Reasons(outcome),
            (std::vector<std::string>{"line 2: '1.5' in n is not an integer",
                                      "line 3: 'GS0117' in n is not an integer",
                                      "line 6: '1e3' in n is not an integer",
                                      "line 7: '9007199254740993' in n is not an integer"}));
  ASSERT_EQ(outcome.points.size(), 2u);
  EXPECT_EQ(outcome.points[0].point, -7);
  EXPECT_EQ(outcome.points[1].point, 8);
}

TEST(ImportStations, LeavesOutPositionsOutsideTheProjection) {
  const Table table = ReadTable("lon,lat,faa,h\n22,95,0,0\n112,0,0,0\n22,-10,0,0\n");
  ImportOptions options;
  options.lon = "lon";
  options.lat = "lat";
  options.faa = "faa";
  options.height = "h";
  options.crsTo = kTmerc22;
  const ImportOutcome outcome = ImportStations(table, options);
  ASSERT_EQ(outcome.leftOut.size(), 2u);
  EXPECT_EQ(outcome.leftOut[0].reason, "line 2: latitude 95 in lat is outside -90 to 90");
  EXPECT_EQ(outcome.leftOut[1].kind, LeftOutKind::kOutsideProjection);
  EXPECT_TRUE(outcome.leftOut[1].reason.starts_with("line 3: outside the projection ("))
      << outcome.leftOut[1].reason;
  EXPECT_EQ(outcome.points.size(), 1u);
}

TEST(ImportStations, CountsStationsThatShareXAndY) {
  const Table table = ReadTable(ReadBytes(kData + "/import_blank_separated.txt"));
  ImportOptions options;
  options.x = "east";
  options.y = "north";
  options.height = "height";
  options.faa = "anomaly";
  const ImportOutcome outcome = ImportStations(table, options);
  EXPECT_EQ(outcome.points.size(), 3u);
  EXPECT_EQ(outcome.sharedXy, 1u);
  // -0 and 0 are one coordinate.
  options = {};
  options.x = "x";
  options.y = "y";
  options.faa = "f";
  options.nte = "n";
  EXPECT_EQ(ImportStations(ReadTable("x y f n\n0 0 1 1\n-0 0 2 2\n"), options).sharedXy, 1u);
}

TEST(PointFileText, WritesEveryNumberSoThatItReadsBackTheSame) {
  ImportOutcome outcome;
  ImportedPoint p;
  p.x = 0.1 + 0.2;
  p.y = 6220276.332732715;
  p.point = 12;
  p.nte = 1e-7;
  p.faa = -5.5;
  p.pom = 0;
  outcome.points.push_back(p);
  EXPECT_EQ(PointFileText(outcome),
            "x y point nte faa pom\n0.30000000000000004 6220276.332732715 12 1e-07 -5.5 0\n");
}

TEST(FindColumn, TakesNamesInAnyCaseThenNumbers) {
  const std::vector<std::string> header{"Longitude", "lat", "3"};
  EXPECT_EQ(FindColumn(header, "--lon", "LONGITUDE"), 0u);
  EXPECT_EQ(FindColumn(header, "--lat", "2"), 1u);
  EXPECT_EQ(FindColumn(header, "--x", "3"), 2u);  // the name before the number
  EXPECT_EQ(FindColumn(header, "--x", "1"), 0u);
  for (const char* selector : {"lon", "0", "4", "-1", ""}) {
    SCOPED_TRACE(selector);
    try {
      FindColumn(header, "--lon", selector);
      ADD_FAILURE() << "no error";
    } catch (const ImportUsageError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("--lon: the table has no column '") +
                                               selector +
                                               "'; its columns are 1 'Longitude', 2 'lat', 3 '3'");
    }
  }
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"GS0117", "GS0117"},     {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
               {"a\r\nb", "\"a\r\nb\""}, {"", ""},           {" spaced ", " spaced "}};
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.expected);
}

}  // namespace
