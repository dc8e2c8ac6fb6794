#include "import/station_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "tests/test_files.h"

namespace {

const std::string kData = TOVREL_TEST_DATA;
// There is no false easting, so x is 0 on the meridian 22°E.
constexpr char kTmerc22[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

// GRS80 normal gravity by Moritz's series (Geodetic Reference System 1980), good to 1e-4 mGal;
// independent of Somigliana's closed formula of the import.
double SeriesNormalGravity(double latitudeDeg) {
  // The series runs in powers of sin²φ, nested so that each bracket is multiplied by s2 once more.
  // At 45° s2 is 0.5, the sum in the brackets comes to 1.00264535 and the result to about
  // 980619.92 mGal.
  const double s = std::sin(latitudeDeg * 3.14159265358979323846 / 180.0);
  const double s2 = s * s;
  return 978032.67715 *
         (1 + s2 * (0.0052790414 + s2 * (0.0000232718 + s2 * (0.0000001262 + s2 * 0.0000000007))));
}

// Options for import_quoted_names.csv; the target CRS is all that varies between the tests. The
// selectors mix a wrong case and a number on purpose, so each test that uses them also exercises
// the column lookup.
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

// Gathers the reasons in the order of the rows, so that one comparison covers which rows were left
// out, why, and that no others were.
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

  // The table's rows in file order, matched to the points by index; this works because no row is
  // left out.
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
    // Without a point column the points are numbered from 1 in the order of the rows.
    EXPECT_EQ(p.point, static_cast<double>(i + 1));
    // Free-air anomaly: gravity less normal gravity plus 0.3086 mGal per metre of height. For the
    // second station that is 980619.0 - 980619.92 + 30.86, about 29.94 mGal.
    EXPECT_NEAR(p.faa, s.gravity - SeriesNormalGravity(s.latitude) + 0.3086 * s.height, 2e-4);
    // The slab for unit density: 100 m give 4.1934 mGal.
    EXPECT_NEAR(p.nte, 0.041933979 * s.height, 1e-6);
    EXPECT_EQ(p.pom, 0);
  }
  // A line break inside quotes belongs to the field, so this station takes up two lines of the
  // file but is one row.
  EXPECT_EQ(outcome.points[3].station, "Two\nlines");
}

TEST(ImportStations, WritesTheStationMap) {
  const Table table = ReadTable(ReadBytes(kData + "/import_quoted_names.csv"));
  // The coordinate columns carry the table's own header names, not the spelling of the options.
  // Names with a comma, a quote or a line break are quoted, with inner quotes doubled; same_xy_as
  // stays empty as no two stations share a position.
  EXPECT_EQ(StationMapText(ImportStations(table, LonLatGravity(kTmerc22))),
            "point,station,Longitude,Latitude,same_xy_as,readings\r\n"
            "1,GS0117,22,0,,1\r\n"
            "2,\"Hill, north\",22,45,,1\r\n"
            "3,\"The \"\"Old\"\" Mill\",22.5,-30.25,,1\r\n"
            "4,\"Two\nlines\",21.5,10,,1\r\n"
            "5,Last,23,-1,,1\r\n");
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
  // The geographic CRS of NAD27, the datum of the target zone, so no datum shift enters and the
  // figures can be held against the printed ones.
  options.crsFrom = "EPSG:4267";
  // A bare number is taken as an EPSG code.
  options.crsTo = "26718";
  const ImportOutcome outcome = ImportStations(table, options);
  ASSERT_EQ(outcome.points.size(), 1u);
  EXPECT_NEAR(outcome.points[0].x, 627106.5, 0.05);
  EXPECT_NEAR(outcome.points[0].y, 4484124.4, 0.05);

  // Back from those x and y to the latitude of the normal gravity.
  const Table projected = ReadTable("x y g h\n627106.4674 4484124.4344 980300 0\n");
  // No latitude column is given, so the latitude for the normal gravity has to come from x and y
  // by way of crsFrom.
  ImportOptions fromXy;
  fromXy.x = "x";
  fromXy.y = "y";
  fromXy.gravity = "g";
  fromXy.height = "h";
  fromXy.crsFrom = "EPSG:26718";
  const ImportOutcome reduced = ImportStations(projected, fromXy);
  ASSERT_EQ(reduced.points.size(), 1u);
  // Exact equality: without crsTo the coordinates are passed on as read, not projected there and
  // back.
  EXPECT_EQ(reduced.points[0].x, 627106.4674);
  // The height is 0, so the gradient term drops out and the anomaly is gravity less normal gravity
  // at 40.5°.
  EXPECT_NEAR(reduced.points[0].faa, 980300 - SeriesNormalGravity(40.5), 2e-4);
}

TEST(ImportStations, ChoosesTheUtmZoneOfTheSurveysCentre) {
  const Table table = ReadTable(ReadBytes(kData + "/import_quoted_names.csv"));
  const ImportOutcome outcome = ImportStations(table, LonLatGravity("utm"));
  EXPECT_EQ(outcome.chosenUtm, "EPSG:32634");  // centre 22.2°E, 7.375°N
  // 1° east of the zone's central meridian (21°E) on the equator: about 111.3 km.
  EXPECT_NEAR(outcome.points[0].x, 500000 + 111290, 100);
}

TEST(UtmCrsFor, NamesTheZoneAndHemisphere) {
  // Zones are 6° wide and count from 1 at -180: for -73.5 that is 106.5 / 6 = 17.75, hence zone
  // 18. Longitude 180 would come out as 61 and has to stay in zone 60. Codes 326xx are north and
  // 327xx south, with the equator counted as north.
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
            (std::vector<std::string>{"line 3: y is missing",
                                      "line 4: malformed (3 fields where the header has 5)",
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
  // A point number is kept as a double, and 9007199254740993 is 2^53 + 1, the first whole number a
  // double cannot hold; it would silently become ...992. One sign is allowed, so +8 is 8, but +-5
  // is refused.
  const Table table = ReadTable(
      "n,x,y,faa,nte\n1.5,0,0,0,0\nGS0117,1,1,0,0\n-7,2,2,0,0\n+8,3,3,0,0\n1e3,4,4,0,0\n"
      "9007199254740993,5,5,0,0\n+-5,6,6,0,0\n");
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
                                      "line 7: '9007199254740993' in n is not an integer",
                                      "line 8: '+-5' in n is not an integer"}));
  ASSERT_EQ(outcome.points.size(), 2u);
  EXPECT_EQ(outcome.points[0].point, -7);
  EXPECT_EQ(outcome.points[1].point, 8);
}

TEST(ImportStations, LeavesOutPositionsOutsideTheProjection) {
  // The second position lies on the equator 90° east of the central meridian 22°E, where the
  // transverse Mercator x grows without bound. The first already fails the range of latitudes, and
  // its reason says so instead of blaming the projection.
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
  // sharedXy counts the stations after the first at a position, so a pair counts as 1.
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
  // In binary the sum is not 0.3 but the next double above it, which takes 17 digits to write. The
  // other values come out in their short form, so digits are spent only where reading back needs
  // them.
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
  // The third column is named "3", so that a selector can be both a name and a number.
  const std::vector<std::string> header{"Longitude", "lat", "3"};
  // The result is an index from 0, while the numbers in selectors count from 1: "2" gives 1.
  EXPECT_EQ(FindColumn(header, "--lon", "LONGITUDE"), 0u);
  EXPECT_EQ(FindColumn(header, "--lat", "2"), 1u);
  EXPECT_EQ(FindColumn(header, "--x", "3"), 2u);  // the name before the number
  EXPECT_EQ(FindColumn(header, "--x", "1"), 0u);
  // A part of a name does not match, as with "lon"; 0 and 4 lie just outside the numbers 1 to 3.
  for (const char* selector : {"lon", "0", "4", "-1", ""}) {
    SCOPED_TRACE(selector);
    try {
      // The call has to throw. Reaching the next line means that it returned, and the test then
      // fails.
      FindColumn(header, "--lon", selector);
      ADD_FAILURE() << "no error";
    } catch (const ImportUsageError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("--lon: the table has no column '") +
                                               selector +
                                               "'; its columns are 1 'Longitude', 2 'lat', 3 '3'");
    }
  }
}

// Options for tables that bring faa and nte ready-made, so neither a latitude nor a CRS is needed.
ImportOptions XyFaaNte() {
  ImportOptions options;
  options.x = "x";
  options.y = "y";
  options.faa = "faa";
  options.nte = "nte";
  return options;
}

// The placeholders that the point file's rule would have made values of (a station at 0 m for
// '.', a free-air anomaly of -979,010 mGal for '-.') are missing values or not numbers, with
// their lines; --missing names a table's own placeholders.
TEST(ImportStations, ReadsTheTablesNumbersStrictly) {
  const Table table = ReadTable(
      "x,y,faa,nte\n1,1,.,1\n2,2,-.,1\n3,3,1e,1\n4,4,1e-,1\n5,5,inf,1\n6,6,nan,1\n7,7,+-5,1\n"
      "8,8,NA,1\n9,9,-9999,1\n10,10,*,1\n11,11,-,1\n12,12,5,1\n13,13,1 000,1\n14,14,-9999.0,1\n");
  ImportOptions options = XyFaaNte();
  options.missing = {"NA", "-", "-9999", "*"};
  const ImportOutcome outcome = ImportStations(table, options);
  EXPECT_EQ(Reasons(outcome),
            (std::vector<std::string>{
                "line 2: '.' in faa is not a number", "line 3: '-.' in faa is not a number",
                "line 4: '1e' in faa is not a number", "line 5: '1e-' in faa is not a number",
                "line 6: 'inf' in faa is not a number", "line 7: 'nan' in faa is not a number",
                "line 8: '+-5' in faa is not a number", "line 9: faa is missing ('NA')",
                "line 10: faa is missing ('-9999')", "line 11: faa is missing ('*')",
                "line 12: faa is missing ('-')", "line 14: '1 000' in faa is not a number",
                // A placeholder that is a number stands for its value however it is written.
                "line 15: faa is missing ('-9999.0', the value of the placeholder -9999)"}));
  EXPECT_EQ(outcome.leftOut[8].kind, LeftOutKind::kMissingValue);
  ASSERT_EQ(outcome.points.size(), 1u);
  EXPECT_EQ(outcome.points[0].faa, 5);
}

// A row of more or fewer fields than the header would put its values under other columns' names
// (faa 1, nte 0, pom 21 for the unquoted decimal comma of "1,000"): it is left out as malformed,
// with its line and both counts, in every delimiter's table.
TEST(ImportStations, LeavesOutARowOfMoreOrFewerFieldsThanTheHeader) {
  const struct {
    const char* table;
    const char* reason;
  } cases[] = {
      {"point,x,y,faa,nte,pom\n1,500000,5400000,2.5,0.5,1\n2,500100,5400100,1,000,21,0\n",
       "line 3: malformed (7 fields where the header has 6)"},
      {"point;x;y;faa;nte;pom\n1;500000;5400000;2.5;0.5;1\n2;500100;5400100;1;21\n",
       "line 3: malformed (5 fields where the header has 6)"},
      {"point\tx\ty\tfaa\tnte\tpom\n1\t500000\t5400000\t2.5\t0.5\t1\n"
       "2\t500100\t5400100\t1\t0\t21\t\n",
       "line 3: malformed (7 fields where the header has 6)"},
      {"point x y faa nte pom\n1 500000 5400000 2.5 0.5 1\n2 500100 5400100 1 21\n",
       "line 3: malformed (5 fields where the header has 6)"},
      {"point,x,y,faa,nte,pom\n1,500000,5400000,2.5,0.5,1\n2,500100,5400100,1,0,21,\n",
       "line 3: malformed (7 fields where the header has 6)"},
  };
  ImportOptions options = XyFaaNte();
  options.pom = "pom";
  options.point = "point";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const ImportOutcome outcome = ImportStations(ReadTable(c.table), options);
    EXPECT_EQ(Reasons(outcome), (std::vector<std::string>{c.reason}));
    EXPECT_EQ(outcome.leftOut[0].kind, LeftOutKind::kMalformed);
    ASSERT_EQ(outcome.points.size(), 1u);
    EXPECT_EQ(outcome.points[0].faa, 2.5);
  }
}

// A numeric placeholder of --missing matches every spelling of its value, a text one only its
// text; blanks around a field are not part of its value, quoted or not.
TEST(ImportStations, MatchesNumericPlaceholdersByValueAndTakesNumbersWithoutTheirBlanks) {
  const struct {
    const char* field;
    char separator;
    const char* reason;  // empty: the row is a point with faa 5
  } cases[] = {
      {"-9999", '.', "faa is missing ('-9999')"},
      {"-9999.0", '.', "faa is missing ('-9999.0', the value of the placeholder -9999)"},
      {"-9999.00", '.', "faa is missing ('-9999.00', the value of the placeholder -9999)"},
      {"-9.999e3", '.', "faa is missing ('-9.999e3', the value of the placeholder -9999)"},
      {"-9999e0", '.', "faa is missing ('-9999e0', the value of the placeholder -9999)"},
      {"\" -9999.0 \"", '.', "faa is missing ('-9999.0', the value of the placeholder -9999)"},
      {"-9999,0", ',', "faa is missing ('-9999,0', the value of the placeholder -9999)"},
      {"-9999.5", '.', "free-air anomaly -9999.5 mGal, more than 1000 mGal from 0"},
      {"NA", '.', "faa is missing ('NA')"},
      {"na", '.', "'na' in faa is not a number"},
      {"N/A", '.', "faa is missing ('N/A')"},
      {"\" 5\"", ',', ""},
      {"\"5 \"", '.', ""},
      {"\"\t5\t\"", '.', ""},
      {" 5 ", '.', ""},
      {"\"  \"", '.', "faa is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // A decimal comma needs a table of another delimiter.
    const char delimiter = c.separator == ',' ? ';' : ',';
    const std::string table = std::string("x") + delimiter + "y" + delimiter + "faa" + delimiter +
                              "nte\n1" + delimiter + "1" + delimiter + c.field + delimiter + "1\n";
    ImportOptions options = XyFaaNte();
    options.decimalSeparator = c.separator;
    options.missing = {"NA", "-9999", "N/A"};
    const ImportOutcome outcome = ImportStations(ReadTable(table), options);
    if (*c.reason == '\0') {
      EXPECT_TRUE(outcome.leftOut.empty()) << Reasons(outcome)[0];
      ASSERT_EQ(outcome.points.size(), 1u);
      EXPECT_EQ(outcome.points[0].faa, 5);
    } else {
      EXPECT_EQ(Reasons(outcome), (std::vector<std::string>{std::string("line 2: ") + c.reason}));
    }
  }
}

TEST(ImportStations, ReadsADecimalCommaUnderItsSeparator) {
  const Table table = ReadTable("x;y;faa;nte\n1,5;2;-12,25;0,1\n3;4;1.5;1\n");
  ImportOptions options = XyFaaNte();
  options.decimalSeparator = ',';
  const ImportOutcome outcome = ImportStations(table, options);
  ASSERT_EQ(outcome.points.size(), 1u);
  EXPECT_EQ(outcome.points[0].x, 1.5);
  EXPECT_EQ(outcome.points[0].faa, -12.25);
  EXPECT_EQ(outcome.points[0].nte, 0.1);
  // The decimal comma replaces the point, it does not join it: 1.5 is refused, not read as 1.5 or
  // 15.
  EXPECT_EQ(Reasons(outcome), std::vector<std::string>{"line 3: '1.5' in faa is not a number"});
  // In a comma-separated table a decimal comma would split every number in two.
  EXPECT_THROW(ImportStations(ReadTable("x,y,faa,nte\n1,2,3,4\n"), options), ImportUsageError);
}

// Text glued to a quoted number made another number: "500000"e3 was 5e8, "5400000"1 was 54000001.
TEST(ImportStations, LeavesOutMalformedRows) {
  const Table table =
      ReadTable("x,y,faa,nte\n\"500000\"e3,1,1,1\n1,\"5400000\"1,1,1\n2,5\"0,1,1\n3,3,1,1\n");
  const ImportOutcome outcome = ImportStations(table, XyFaaNte());
  EXPECT_EQ(
      Reasons(outcome),
      (std::vector<std::string>{"line 2: malformed (text after the closing quote of field 1)",
                                "line 3: malformed (text after the closing quote of field 2)",
                                "line 4: malformed (a double quote inside the unquoted field 2)"}));
  EXPECT_EQ(outcome.leftOut[0].kind, LeftOutKind::kMalformed);
  EXPECT_EQ(outcome.points.size(), 1u);
}

TEST(ImportStations, LeavesOutLongitudesAndLatitudesBeyondTheirRange) {
  // 180.000001 lies just beyond the limit, while 180 and -180 themselves are kept. Nothing is
  // wrapped round: 360 is not taken for 0.
  const Table table = ReadTable(
      "lon,lat,faa,h\n360,10,0,0\n-415.7,10,0,0\n180.000001,10,0,0\n22,-90.5,0,0\n180,0,0,0\n"
      "-180,0,0,0\n");
  ImportOptions options;
  options.lon = "lon";
  options.lat = "lat";
  options.faa = "faa";
  options.height = "h";
  // Web Mercator covers all longitudes, so the rows at 180 and -180 are not lost to the projection
  // instead.
  options.crsTo = "EPSG:3857";
  const ImportOutcome outcome = ImportStations(table, options);
  EXPECT_EQ(Reasons(outcome),
            (std::vector<std::string>{"line 2: longitude 360 in lon is outside -180 to 180",
                                      "line 3: longitude -415.7 in lon is outside -180 to 180",
                                      "line 4: longitude 180.000001 in lon is outside -180 to 180",
                                      "line 5: latitude -90.5 in lat is outside -90 to 90"}));
  EXPECT_EQ(outcome.leftOut[0].kind, LeftOutKind::kOutOfRange);
  EXPECT_EQ(outcome.points.size(), 2u);
}

// The -9999 placeholder of a height gives an anomaly of about -3000 mGal, of a gravity about
// -988,500 mGal; both would be ordinary points.
TEST(ImportStations, LeavesOutImplausibleAnomaliesUnlessAskedToKeepThem) {
  // Normal gravity at 30° is about 979324.87 mGal. The rows therefore give about -3110.6,
  // -989015.3, 283.7 and 129.4 mGal, and the first two lie more than 1000 from 0.
  const Table table = ReadTable(
      "x,y,lat,g,h\n0,0,-30,979300,-9999\n1,1,-30,-9999,1000\n2,2,-30,979300,1000\n"
      "3,3,-30,979300,500\n");
  ImportOptions options;
  options.x = "x";
  options.y = "y";
  options.lat = "lat";
  options.gravity = "g";
  options.height = "h";
  const ImportOutcome outcome = ImportStations(table, options);
  ASSERT_EQ(outcome.leftOut.size(), 2u);
  EXPECT_EQ(outcome.leftOut[0].kind, LeftOutKind::kImplausible);
  EXPECT_TRUE(outcome.leftOut[1].reason.starts_with("line 3: free-air anomaly -989"))
      << outcome.leftOut[1].reason;
  EXPECT_EQ(outcome.points.size(), 2u);

  options.keepImplausible = true;
  const ImportOutcome kept = ImportStations(table, options);
  EXPECT_TRUE(kept.leftOut.empty());
  EXPECT_EQ(kept.points.size(), 4u);
  EXPECT_EQ(kept.keptImplausible, (std::vector<std::size_t>{2, 3}));
}

TEST(ImportStations, ListsStationsThatShareXAndYAndAveragesThemOnRequest) {
  // A, A2 and A3 are at one position, since -0 equals 0, and B and B2 at another; C is alone and
  // must not appear among the groups.
  const Table table = ReadTable(
      "name,x,y,faa,nte\nA,0,0,10,1\nB,5,5,1,1\nA2,0,0,10.7,2\nC,7,7,3,3\nA3,-0,0,10.2,3\n"
      "B2,5,5,2,5\n");
  ImportOptions options = XyFaaNte();
  options.station = "name";
  const ImportOutcome kept = ImportStations(table, options);
  ASSERT_EQ(kept.repeats.size(), 2u);
  EXPECT_EQ(kept.repeats[0].lines, (std::vector<std::size_t>{2, 4, 6}));
  // The largest less the smallest, 10.7 - 10; the reading of 10.2 lies between them.
  EXPECT_NEAR(kept.repeats[0].faaSpreadMgal, 0.7, 1e-12);
  EXPECT_EQ(kept.repeats[1].lines, (std::vector<std::size_t>{3, 7}));
  // Two stations beyond the first in one group and one in the other: 2 + 1 = 3.
  EXPECT_EQ(kept.sharedXy, 3u);
  EXPECT_EQ(kept.points.size(), 6u);
  // same_xy_as holds the number of the first point at that position, 1 for both A2 and A3.
  EXPECT_EQ(StationMapText(kept),
            "point,station,x,y,same_xy_as,readings\r\n1,A,0,0,,1\r\n2,B,5,5,,1\r\n"
            "3,A2,0,0,1,1\r\n4,C,7,7,,1\r\n5,A3,-0,0,1,1\r\n6,B2,5,5,2,1\r\n");

  options.repeats = RepeatedStations::kMean;
  const ImportOutcome mean = ImportStations(table, options);
  ASSERT_EQ(mean.points.size(), 3u);
  EXPECT_EQ(mean.repeats.size(), 2u);
  // The mean of the three readings, 30.9 / 3 = 10.3.
  EXPECT_NEAR(mean.points[0].faa, (10 + 10.7 + 10.2) / 3, 1e-12);
  // nte is averaged as well: (1 + 2 + 3) / 3.
  EXPECT_EQ(mean.points[0].nte, 2);
  EXPECT_EQ(mean.points[1].faa, 1.5);
  EXPECT_EQ(mean.points[2].point, 3);  // numbered after the groups became points
  // An averaged point keeps the name of the group's first station, and readings tells how many
  // rows went into it. The groups stay listed in repeats even though no position occurs twice any
  // more.
  EXPECT_EQ(StationMapText(mean),
            "point,station,x,y,same_xy_as,readings\r\n1,A,0,0,,3\r\n2,B,5,5,,2\r\n"
            "3,C,7,7,,1\r\n");
}

// Without names or numbers of its own a point has its data row's number: rows left out leave
// gaps, a blank line is no row and a record over two lines is one, and with --repeats mean a
// group's point keeps the number of its first row.
TEST(ImportStations, NumbersPointsByTheirDataRowsWithoutNamesOrNumbers) {
  const Table table = ReadTable(
      "x,y,faa,nte,note\n0,0,10,1,a\n1,1,oops,1,b\n\n2,2,3,3,\"two\nlines\"\n0,0,11,2,c\n"
      "5,5,1,1,d\n");
  const auto numbers = [](const ImportOutcome& outcome) {
    std::vector<double> points;
    for (const ImportedPoint& p : outcome.points) points.push_back(p.point);
    return points;
  };
  ImportOptions options = XyFaaNte();
  const ImportOutcome kept = ImportStations(table, options);
  EXPECT_EQ(numbers(kept), (std::vector<double>{1, 3, 4, 5}));
  EXPECT_EQ(kept.points[2].line, 7u);
  options.repeats = RepeatedStations::kMean;
  EXPECT_EQ(numbers(ImportStations(table, options)), (std::vector<double>{1, 3, 5}));
  options.station = "note";  // named stations stay numbered 1 to N beside their station map
  EXPECT_EQ(numbers(ImportStations(table, options)), (std::vector<double>{1, 2, 3}));
}

TEST(ImportStations, RefusesCrssThatCannotGiveMetres) {
  const Table table = ReadTable("lon,lat,x,y,faa,h\n22,-30,500000,7000000,1,1\n");
  // Starts from the two columns that the cases share and lets each case add its coordinates and
  // CRSs. The parameter is auto, so each lambda can be passed as it is.
  const auto with = [](auto change) {
    ImportOptions options;
    options.faa = "faa";
    options.height = "h";
    change(options);
    return options;
  };
  const struct {
    ImportOptions options;
    const char* start;
  } cases[] = {
      {with([](ImportOptions& o) {
         o.lon = "lon";
         o.lat = "lat";
         o.crsTo = "EPSG:4326";
       }),
       "--crs-to 'EPSG:4326' is a geographic CRS, not a projected one"},
      {with([](ImportOptions& o) {
         o.lon = "lon";
         o.lat = "lat";
         // Geocentric coordinates are in metres too, but they are measured from the Earth's centre
         // and are not positions on a map.
         o.crsTo = "EPSG:4978";
       }),
       "--crs-to 'EPSG:4978' is a geocentric CRS, not a projected one"},
      {with([](ImportOptions& o) {
         o.x = "x";
         o.y = "y";
         o.crsFrom = "EPSG:4326";
       }),
       "--crs-from 'EPSG:4326' is a geographic CRS, so --x and --y would be degrees"},
      {with([](ImportOptions& o) {
         o.x = "x";
         o.y = "y";
         o.crsFrom = "EPSG:4978";
       }),
       "--crs-from 'EPSG:4978' is a geocentric CRS; --x and --y need a projected CRS"},
      {with([](ImportOptions& o) {
         o.lon = "lon";
         o.lat = "lat";
         o.crsFrom = "32734";
         o.crsTo = "utm";
       }),
       "--crs-from '32734' is a projected CRS, not a geographic CRS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    try {
      ImportStations(table, c.options);
      ADD_FAILURE() << "no error";
    } catch (const ImportUsageError& error) {
      // The beginning is enough to tell the refusals apart; the advice that may follow is left
      // open.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.start)) << error.what();
    }
  }
  // A projected CRS with a datum shift (a bound CRS to PROJ) is a projected CRS.
  EXPECT_EQ(KindOfCrs("+proj=utm +zone=34 +south +ellps=clrk80 +towgs84=-136,-108,-292 +units=m"),
            CrsKind::kProjected);
}

// The middle of the smallest and largest longitude put a survey across the antimeridian at 0°.
TEST(ImportStations, CentresTheUtmZoneOnTheCircle) {
  const Table table = ReadTable("lon,lat,faa,h\n179.5,-17,1,1\n-179.9,-17.5,1,1\n179.9,-18,1,1\n");
  ImportOptions options;
  options.lon = "lon";
  options.lat = "lat";
  options.faa = "faa";
  options.height = "h";
  options.crsTo = "utm";
  EXPECT_EQ(ImportStations(table, options).chosenUtm, "EPSG:32760");
  const struct {
    std::vector<double> longitudes;
    double expected;
  } cases[] = {{{10, 20}, 15},
               {{179, -179}, 180},
               {{-170, 170, 175}, 178.316},
               {{}, 0},
               {{0, 90, 180, -90}, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(std::abs(CircularMeanLongitude(c.longitudes)), c.expected, 1e-3);
  }
}

TEST(FindColumn, RefusesNamesThatDifferOnlyInCaseAndListsAFewColumns) {
  try {
    // Column 3 matches the selector letter for letter, yet the name is refused, because matching
    // ignores case and column 1 fits as well.
    FindColumn({"X", "y", "x"}, "--x", "x");
    ADD_FAILURE() << "no error";
  } catch (const ImportUsageError& error) {
    EXPECT_STREQ(error.what(),
                 "--x: 'x' is ambiguous: the table has the columns 1 'X' and 3 'x', whose names "
                 "differ only in case; name the column by its number");
  }
  std::vector<std::string> wide;
  // So many columns would make the message unreadable: it lists the first 12 and counts the rest,
  // 100000 - 12 = 99988.
  for (int i = 0; i < 100000; ++i) wide.push_back("c" + std::to_string(i));
  try {
    FindColumn(wide, "--x", "east");
    ADD_FAILURE() << "no error";
  } catch (const ImportUsageError& error) {
    EXPECT_STREQ(error.what(),
                 "--x: the table has no column 'east'; its columns are 1 'c0', 2 'c1', 3 'c2', "
                 "4 'c3', 5 'c4', 6 'c5', 7 'c6', 8 'c7', 9 'c8', 10 'c9', 11 'c10', 12 'c11' "
                 "and 99988 more");
  }
  // A plus sign is accepted in a column number.
  EXPECT_EQ(FindColumn(wide, "--x", "+3"), 2u);
}

// Between two realisations of the ITRF the transformation has rates per year from its own epoch.
// A station given without a time is taken at that epoch; a time of 0 (the year 0) moved it by two
// thousand years of the frames' drift.
TEST(CoordinateTransform, TakesAStationWithoutATimeAtTheTransformationsEpoch) {
  const CoordinateTransform itrf = CoordinateTransform::Between("EPSG:7912", "EPSG:7911");
  std::string problem;
  // Longitude goes in first and comes out as x, latitude as y, both in degrees. On failure the
  // result is empty and problem is what the assertion prints.
  const std::optional<TransformedPoint> moved = itrf.Apply(22, -30, problem);
  ASSERT_TRUE(moved.has_value()) << problem;
  // 3e-7° is about 3 cm; the two frames differ by millimetres at the epoch, and by 0.18 m in
  // latitude in the year 0.
  EXPECT_NEAR(moved->x, 22, 3e-7);
  // The 0.18 m of the year 0 would be about 1.6e-6°, more than five times this tolerance, so a
  // time of 0 cannot pass unnoticed.
  EXPECT_NEAR(moved->y, -30, 3e-7);
}

}  // namespace
