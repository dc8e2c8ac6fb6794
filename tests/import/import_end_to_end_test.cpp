// The import as a user runs it: a child process of the built program, and the companion reading
// what it wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/import_options.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;
// A projected CRS in metres that is given by its parameters, without an EPSG code, with its
// central meridian at 22° east.
constexpr char kTmerc22[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

// Each test has a folder of its own, so names such as p.txt can recur from test to test. Every run
// sends its output to the same two files, so Out() and Err() tell of the latest run only and must
// be read before the next one.
class ImportProgramTest : public testing::Test {
 protected:
  // Runs `program` with its output and error going to files of the test folder; the exit status.
  int RunProgram(const char* program, const std::vector<std::string>& arguments) {
    return RunChild({program, arguments, dir_ / "stdout", dir_ / "stderr", {}});
  }

  int Import(const std::vector<std::string>& arguments) {
    return RunProgram(TOVREL_IMPORT_PATH, arguments);
  }

  std::string Out() const { return ReadBytes(dir_ / "stdout"); }
  std::string Err() const { return ReadBytes(dir_ / "stderr"); }
  std::string In(const char* name) const { return (dir_ / name).string(); }

  TestFolder folder_{"import_test"};
  // Members are initialised in the order of their declaration, so folder_ has to stay above dir_,
  // which is taken from it.
  const fs::path& dir_ = folder_.Path();
};

TEST_F(ImportProgramTest, NamedStationsGoThroughTheCompanion) {
  // The options write the column names in lower case where the header has Longitude and Height_m,
  // so names match without regard to case. --station=station also covers a value joined to its
  // option by an equals sign.
  ASSERT_EQ(Import({kData + "/import_quoted_names.csv", In("points.txt"), "--lon", "longitude",
                    "--lat", "latitude", "--height", "height_m", "--gravity", "gravity_mgal",
                    "--station=station", "--crs-to", kTmerc22}),
            0)
      << Err();
  // Comparing the whole of stderr fixes the order of the report as well as its words. The names of
  // the map and the .prj come from the point file: points.txt gives points_stations.csv and
  // points.prj.
  EXPECT_EQ(Err(),
            "tovrel-density-import: read 5 rows of " + kData +
                "/import_quoted_names.csv (comma-separated)\n"
                "tovrel-density-import: wrote 5 points to " +
                In("points.txt") +
                "\n"
                "tovrel-density-import: wrote the station map " +
                In("points_stations.csv") +
                "\n"
                "tovrel-density-import: wrote the CRS Transverse Mercator 22\u00b0E, WGS 84 to " +
                In("points.prj") +
                "\n"
                "tovrel-density-import: station spacing 1107254 m (the median distance to "
                "the nearest station); tovrel-density-sweep tries radii from it\n");
  // The first station lies where the projection has its origin, on the central meridian at the
  // equator, so x and y are 0. Its height of 0 gives nte 0, and pom is 0 because no column was
  // named for it.
  EXPECT_TRUE(ReadBytes(In("points.txt")).starts_with("x y point nte faa pom\n0 0 1 0 0 0\n"));
  // The map keeps the header's own spelling of the coordinate columns and ends its lines with CR
  // LF.
  EXPECT_TRUE(ReadBytes(In("points_stations.csv"))
                  .starts_with("point,station,Longitude,Latitude,same_xy_as,readings\r\n"));

  // The header line is no point line to the companion; the five stations are.
  ASSERT_EQ(RunProgram(TOVREL_CLI_PATH, {"--quiet", "--decimal-separator", ".", In("points.txt"),
                                         In("result.dat"), "--min", "1"}),
            0)
      << Err();
  // The count of points goes to stdout even with --quiet.
  EXPECT_TRUE(Out().starts_with("5 points written to ")) << Out();
}

TEST_F(ImportProgramTest, ReportsRowsLeftOutAndSharedCoordinates) {
  const std::string table = In("table.csv");
  {
    std::ofstream out(table, std::ios::binary);
    out << "x;y;faa;h\n";
    // Seven bad rows are two more than the report lists, so both the total and the cut after five
    // lines are covered.
    for (int i = 1; i <= 7; ++i) out << i << ";" << i << ";oops;1\n";
    // -0 equals 0 as a number, so the third row joins the group of the other two although its text
    // differs; the point file still writes it as -0.
    out << "0;0;1;1\n0;0;2;2\n-0;0;3;3\n";
  }
  // --stations-out without --station or --dem is bad usage, so this run ends with 2. The run after
  // it uses the same table with columns given by number, counted from 1.
  ASSERT_EQ(Import({table, In("points.txt"), "--x", "x", "--y", "y", "--faa", "faa", "--height",
                    "h", "--stations-out", In("ignored.csv")}),
            2);
  EXPECT_EQ(
      Import({table, In("points.txt"), "--x", "1", "--y", "2", "--faa", "3", "--height", "4"}), 0);
  EXPECT_EQ(Err(),
            "tovrel-density-import: read 10 rows of " + table +
                " (semicolon-separated)\n"
                "tovrel-density-import: left out 7 rows (7 not a number), the first ones:\n"
                "  line 2: 'oops' in faa is not a number\n"
                "  line 3: 'oops' in faa is not a number\n"
                "  line 4: 'oops' in faa is not a number\n"
                "  line 5: 'oops' in faa is not a number\n"
                "  line 6: 'oops' in faa is not a number\n"
                "tovrel-density-import: 2 stations share x and y with an earlier station (1 "
                "group); the density run keeps only the first of each (x, y) in the disks and "
                "rings (each still gets its result line); --repeats mean averages each group into "
                "one point\n"
                "tovrel-density-import: the groups, with the spread of their faa:\n"
                "  lines 9, 10, 11 at x 0, y 0: 2 mGal\n"
                "tovrel-density-import: wrote 3 points to " +
                In("points.txt") +
                "\n"
                "tovrel-density-import: warning: the CRS of x and y is not known (no "
                "--crs-from); no .prj written beside the point file\n");
  // Without --crs-from there is no CRS to write down, so the run only warns and still ends with 0.
  EXPECT_FALSE(fs::exists(In("points.prj")));
  // The points keep the numbers of their data rows, 8 to 10 after the seven rows left out.
  EXPECT_EQ(ReadBytes(In("points.txt")),
            "x y point nte faa pom\n"
            "0 0 8 0.041933978740116555 1 0\n"
            "0 0 9 0.08386795748023311 2 0\n"
            "-0 0 10 0.12580193622034966 3 0\n");
}

// Beyond the groups it shows, the report names a way to see them all only where there is one: a
// column left for --station, else --dem where it goes with the options.
TEST_F(ImportProgramTest, NamesAWayToSeeEveryGroupOnlyWhereOneHelps) {
  // The cases in turn: a spare column that --station could take; no spare column, so --dem is
  // offered; --nte in use, which rules --dem out and leaves no column over, so nothing is offered;
  // and --station given, so the map already lists the groups.
  const struct {
    const char* header;  // the columns after x;y;faa;h
    std::vector<std::string> options;
    const char* ending;  // of the line of the groups not shown
  } cases[] = {
      {";name", {}, "(lines 14, 15); --station writes them all to a station map\n"},
      {"",
       {},
       "(lines 14, 15); --dem, with the terrain effect from a DEM, also writes a station map that "
       "lists them all (column same_xy_as)\n"},
      {";nte", {"--nte", "nte"}, "(lines 14, 15)\n"},
      {";name",
       {"--station", "name"},
       "(lines 14, 15); the station map lists them all (column "
       "same_xy_as)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string table = In("table.csv");
    {
      // The block ends the stream's life, which flushes and closes the table before the child
      // process reads it. Each case writes the same path anew.
      std::ofstream out(table, std::ios::binary);
      out << "x;y;faa;h" << c.header << "\n";
      // Seven groups of two stations; the last has the largest spread.
      for (int i = 1; i <= 7; ++i) {
        for (int k = 0; k < 2; ++k) {
          // The two stations of a group have faa 0 and 1, those of the last group 0 and 9. The
          // extra field is written only when the case adds a column, so that every row has as many
          // fields as the header.
          out << i << ";" << i << ";" << (i == 7 ? 9 * k : k) << ";1" << (*c.header ? ";7" : "")
              << "\n";
        }
      }
    }
    std::vector<std::string> arguments = {table, In("points.txt"), "--x", "x",        "--y",
                                          "y",   "--faa",          "faa", "--height", "h"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Import(arguments), 0) << Err();
    const std::string more = "tovrel-density-import: and 2 more; the largest spread is 9 mGal ";
    const std::size_t at = Err().find(more);
    ASSERT_NE(at, std::string::npos) << Err();
    // Takes the rest of that line with its newline: from the end of the searched text up to and
    // including the next line break. The assertion above keeps npos out of this arithmetic.
    EXPECT_EQ(Err().substr(at + more.size(), Err().find('\n', at) + 1 - at - more.size()),
              c.ending);
  }
}

// The statuses are 0 for success, 1 for a run that fails on its files or data, and 2 for bad
// usage.
TEST_F(ImportProgramTest, AnswersWithTheExitStatusOfEachOutcome) {
  const std::string named = kData + "/import_quoted_names.csv";
  const std::vector<std::string> good{"--lon",    "longitude", "--lat",     "latitude",
                                      "--height", "height_m",  "--gravity", "gravity_mgal",
                                      "--crs-to", "utm"};
  // Puts the case's own arguments in front of the shared options. The list is taken by value, so a
  // call never changes the options that later calls get.
  auto with = [&good](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), good.begin(), good.end());
    return arguments;
  };

  EXPECT_EQ(Import({"--version"}), 0);
  EXPECT_EQ(Out(), std::string("tovrel-density-import ") + TOVREL_VERSION + "\n");
  EXPECT_EQ(Import({"--help"}), 0);
  EXPECT_NE(Out().find("--crs-to CRS"), std::string::npos);

  EXPECT_EQ(Import(with({named, In("p.txt")})), 0);
  // The centre is given as longitude, then latitude. Longitude 22.2 lies in the 6° zone from 18 to
  // 24, number 34, since (22.2 + 180) / 6 = 33.7 is cut to 33 and zones count from 1; the positive
  // latitude makes it the northern one, EPSG 32600 + 34.
  EXPECT_NE(Err().find("UTM zone 34N (EPSG:32634), the zone of the survey's centre (22.2000, "
                       "7.3750)"),
            std::string::npos)
      << Err();

  // Bad usage: 2, with the header's columns for an unknown one.
  EXPECT_EQ(Import(with({named, In("p.txt"), "--pom", "Bouguer"})), 2);
  // The columns are listed with their numbers because an option accepts either the name or the
  // number.
  EXPECT_EQ(Err(),
            "tovrel-density-import: --pom: the table has no column 'Bouguer'; its columns are "
            "1 'Station', 2 'Longitude', 3 'Latitude', 4 'Height_m', 5 'Gravity_mGal'\n"
            "Try 'tovrel-density-import --help' for more information.\n");
  EXPECT_EQ(Import(with({named})), 2);
  EXPECT_EQ(Import(with({named, In("p.txt"), "--frobnicate"})), 2);
  // Spelled out without with(), whose options already include --crs-to, the one that this case has
  // to lack.
  EXPECT_EQ(Import({named, In("p.txt"), "--lon", "2", "--lat", "3", "--faa", "5", "--height", "4"}),
            2);
  EXPECT_NE(Err().find("--lon and --lat need --crs-to"), std::string::npos) << Err();
  EXPECT_EQ(Import({named, In("p.txt"), "--lon", "2", "--lat", "3", "--faa", "5", "--height", "4",
                    "--crs-to", "EPSG:999999"}),
            2);
  EXPECT_NE(Err().find("'EPSG:999999' is not a CRS that PROJ knows"), std::string::npos) << Err();
  EXPECT_EQ(Import(with({named, named})), 2);  // the table would be overwritten
  // Reading the table back shows that the refusal came before anything was opened for writing;
  // otherwise the test data itself would be lost.
  EXPECT_EQ(ReadBytes(named).substr(0, 7), "Station");

  // Run errors: 1.
  EXPECT_EQ(Import(with({In("absent.csv"), In("p.txt")})), 1);
  // Only the start of the message is compared; the cause that follows the colon is left open.
  EXPECT_NE(Err().find("cannot read " + In("absent.csv") + ": "), std::string::npos);
  EXPECT_EQ(Import(with({named, In("no/such/folder/p.txt")})), 1);
  EXPECT_NE(Err().find("cannot write " + In("no/such/folder/p.txt") + ": "), std::string::npos);
}

TEST_F(ImportProgramTest, EndsWithStatusOneWhenNoRowIsUsable) {
  // faa serves both as the anomaly and, through --point, as the point number, so a value can be
  // good for the one and refused for the other.
  ASSERT_EQ(Import({kData + "/import_missing_and_text_values.csv", In("p.txt"), "--x", "x", "--y",
                    "y", "--faa", "faa", "--nte", "elev", "--point", "faa"}),
            1);
  // Each row counts once, under one cause: 1 + 1 + 2 + 1 = 5. 5.5 and 7e1 are numbers but not
  // written as integers, which a point number has to be. All five rows fit into the list, so the
  // line above it does not speak of the first ones.
  EXPECT_EQ(Err(),
            "tovrel-density-import: read 5 rows of " + kData +
                "/import_missing_and_text_values.csv (comma-separated)\n"
                "tovrel-density-import: left out 5 rows (1 missing value, 1 not a number, 2 not "
                "an integer, 1 malformed):\n"
                "  line 2: '5.5' in faa is not an integer\n"
                "  line 3: y is missing\n"
                "  line 4: malformed (3 fields where the header has 5)\n"
                "  line 5: 'high' in elev is not a number\n"
                "  line 6: '7e1' in faa is not an integer\n"
                "tovrel-density-import: no usable row in " +
                kData + "/import_missing_and_text_values.csv; nothing written\n");
  EXPECT_FALSE(fs::exists(In("p.txt")));
}

// The real survey with --lon and --lat swapped: every |longitude| there is below 90, so the
// swap passed unnoticed with exit 0 and a run whose figures looked ordinary. Now so many rows are
// implausible that the table is refused as a whole: nothing is written.
TEST_F(ImportProgramTest,
       RefusesATableWhoseAnomaliesAreNotEarthsAsWithSwappedLongitudeAndLatitude) {
  const std::string survey = kData + "/../../examples/southern-africa-gravity.csv";
  // Only the two coordinate options are exchanged; every option is valid on its own, so the data
  // alone can give the mistake away. The status is therefore 1, a run error, and not 2.
  ASSERT_EQ(
      Import({survey, In("swapped.txt"), "--lon", "latitude", "--lat", "longitude", "--height",
              "height_sea_level_m", "--gravity", "gravity_mgal", "--crs-to", "tmerc"}),
      1);
  EXPECT_FALSE(fs::exists(In("swapped.txt")));
  const std::string err = Err();
  EXPECT_NE(err.find(" implausible"), std::string::npos) << err;
  EXPECT_NE(err.find("more than 1000 mGal from 0 is not one that Earth has; the usual causes are "
                     "longitude and latitude swapped"),
            std::string::npos)
      << err;
  // The share is taken over all rows read: 557 / 14359 = 0.0388, shown as 3.9%.
  EXPECT_NE(
      err.find(
          "tovrel-density-import: 557 of 14359 rows (3.9%) are implausible: so many "
          "point at the table read wrongly as a whole, and the other rows likely share the fault; "
          "nothing written"),
      std::string::npos)
      << err;
  // The same swapped columns go through once --keep-implausible is given, but the report still
  // names the lines concerned.
  EXPECT_EQ(Import({survey, In("kept.txt"), "--lon", "latitude", "--lat", "longitude", "--height",
                    "height_sea_level_m", "--gravity", "gravity_mgal", "--crs-to", "tmerc",
                    "--keep-implausible"}),
            0);
  EXPECT_NE(Err().find("(--keep-implausible): lines "), std::string::npos) << Err();
}

// The point file and the station map are both written or neither.
TEST_F(ImportProgramTest, WritesNoPointFileWhenTheStationMapCannotBeWritten) {
  const std::string named = kData + "/import_quoted_names.csv";
  // --stations-out sends the map to a folder that does not exist, while the point file's own
  // folder does, so only the map can fail.
  EXPECT_EQ(Import({named, In("p.txt"), "--lon", "longitude", "--lat", "latitude", "--height",
                    "height_m", "--gravity", "gravity_mgal", "--crs-to", "utm", "--station",
                    "station", "--stations-out", In("no/such/folder/map.csv")}),
            1);
  EXPECT_NE(Err().find("cannot write " + In("no/such/folder/map.csv") +
                       ": No such file or directory; the point file is not written either"),
            std::string::npos)
      << Err();
  // Nothing stands in the way of the point file itself; it is absent only because the map failed.
  EXPECT_FALSE(fs::exists(In("p.txt")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "only stdout and stderr, no temporary file left";
}

TEST_F(ImportProgramTest, RefusesOptionsAndCrssThatDoNotFit) {
  const std::string table = In("t.csv");
  // The stream is a temporary that closes at the end of this statement, so the table is complete
  // before the first run. The header has both x and X for the case of an ambiguous name.
  std::ofstream(table, std::ios::binary) << "lon,lat,x,X,faa,h\n22,-30,500000,1,1,1\n";
  // Cases about another fault name the x column by its number, 3, since the name alone would be
  // refused as ambiguous. Each case has one fault to be found, and the message says which option
  // to change.
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--x", "lon", "--y", "lat", "--crs-from", "EPSG:4326", "--faa", "faa", "--height", "h"},
       "--crs-from 'EPSG:4326' is a geographic CRS, so --x and --y would be degrees where the "
       "point file needs metres; give --crs-to, the projected CRS of the point file, or take "
       "--lon and --lat with --crs-to utm"},
      {{"--lon", "lon", "--lat", "lat", "--crs-to", "EPSG:4326", "--faa", "faa", "--height", "h"},
       "--crs-to 'EPSG:4326' is a geographic CRS, not a projected one: the point file needs x and "
       "y in metres on a map (an EPSG code of a projected CRS, 'utm', 'tmerc' or a PROJ string)"},
      {{"--x", "3", "--y", "lat", "--crs-from", "EPSG:32734", "--crs-to", "tmerc", "--faa", "faa",
        "--height", "h"},
       "--crs-to tmerc goes with --lon and --lat"},
      // A CRS is never looked up by name, and the point file's CRS holds metres on a map.
      {{"--lon", "lon", "--lat", "lat", "--crs-from", "wgs", "--crs-to", "utm", "--faa", "faa",
        "--height", "h"},
       "--crs-from: 'wgs' is not a CRS: a CRS is an EPSG code (EPSG:32734 or 32734), a PROJ "
       "string (+proj=...) or WKT; a name such as 'WGS 84' is not looked up"},
      {{"--lon", "lon", "--lat", "lat", "--crs-to", "ff", "--faa", "faa", "--height", "h"},
       "--crs-to: 'ff' is not a CRS: a CRS is an EPSG code (EPSG:32734 or 32734), a PROJ "
       "string (+proj=...) or WKT; a name such as 'WGS 84' is not looked up"},
      {{"--lon", "lon", "--lat", "lat", "--crs-to", "EPSG:32734+5773", "--faa", "faa", "--height",
        "h"},
       "--crs-to 'EPSG:32734+5773' is a compound CRS, a horizontal CRS with heights: the point "
       "file needs x and y in metres on a map (an EPSG code of a projected CRS in metres, 'utm' "
       "or a PROJ string with +units=m)"},
      {{"--lon", "lon", "--lat", "lat", "--crs-to", "+proj=utm +zone=34 +south +units=ft", "--faa",
        "faa", "--height", "h"},
       "--crs-to '+proj=utm +zone=34 +south +units=ft' is a projected CRS in foot, not metres: "
       "the point file needs x and y in metres on a map (an EPSG code of a projected CRS in "
       "metres, 'utm' or a PROJ string with +units=m)"},
      {{"--x", "3", "--y", "lat", "--crs-from", "EPSG:32734+5773", "--faa", "faa", "--height", "h"},
       "--crs-from 'EPSG:32734+5773' is a compound CRS, a horizontal CRS with heights; without "
       "--crs-to it is the CRS of the point file, whose x and y are metres on a map: a projected "
       "CRS in metres"},
      {{"--x", "x", "--y", "lat", "--faa", "faa", "--height", "h"},
       "--x: 'x' is ambiguous: the table has the columns 3 'x' and 4 'X', whose names differ "
       "only in case; name the column by its number"},
      {{"--x", "3", "--y", "lat", "--faa", "faa", "--height", "h", "--decimal-separator", ";"},
       "--decimal-separator takes '.' or ',', not ';'"},
      {{"--x", "3", "--y", "lat", "--faa", "faa", "--height", "h", "--repeats", "median"},
       "--repeats takes 'keep' or 'mean', not 'median'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments{table, In("p.txt")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Import(arguments), 2);
    // Only the first line is compared, because bad usage adds a line that points to --help.
    EXPECT_EQ(Err().substr(0, Err().find('\n')),
              std::string("tovrel-density-import: ") + c.message);
    // All cases share one output name, so a file written by one of them would also fail the cases
    // after it.
    EXPECT_FALSE(fs::exists(In("p.txt")));
  }
}

// --help's options are the option table's rows.
TEST_F(ImportProgramTest, HelpListsTheOptionTable) {
  ASSERT_EQ(Import({"--help"}), 0);
  // ImportOptionTable needs an options object to build its rows on; the test looks only at the
  // help text made from them.
  ImportOptions ignored;
  EXPECT_NE(Out().find(OptionHelpText(ImportOptionTable(ignored))), std::string::npos) << Out();
  // These few are spelled out because a comparison with the table cannot show that the table
  // itself has lost a row.
  for (const char* option : {"--missing LIST", "--decimal-separator C", "--keep-implausible",
                             "--repeats HOW", "1000 mGal"}) {
    EXPECT_NE(Out().find(option), std::string::npos) << option;
  }
}

// A table with a decimal comma and its own placeholders: the placeholders are missing values
// with their lines, never numbers.
TEST_F(ImportProgramTest, ReadsADecimalCommaAndTheTablesPlaceholders) {
  const std::string table = In("comma.csv");
  // Semicolons separate the fields, which leaves the comma free for decimals such as -12,25.
  std::ofstream(table, std::ios::binary)
      << "x;y;faa;h\n1,5;2;-12,25;10\n3;4;NA;10\n5;6;-9999;10\n7;8;.;10\n";
  // The value of --missing is a list separated by commas whatever the decimal separator is, so it
  // names two placeholders, NA and -9999.
  ASSERT_EQ(Import({table, In("p.txt"), "--x", "x", "--y", "y", "--faa", "faa", "--height", "h",
                    "--decimal-separator", ",", "--missing", "NA,-9999"}),
            0)
      << Err();
  // The lone point is not among the placeholders given, so it counts as a bad number and not as a
  // missing value.
  EXPECT_NE(Err().find("left out 3 rows (2 missing value, 1 not a number):\n"
                       "  line 3: faa is missing ('NA')\n"
                       "  line 4: faa is missing ('-9999')\n"
                       "  line 5: '.' in faa is not a number\n"),
            std::string::npos)
      << Err();
  // The point file is written with decimal points whatever the table uses. nte is the height times
  // the slab's 0.0419339787 mGal per metre: 10 m give 0.419339787.
  EXPECT_EQ(ReadBytes(In("p.txt")),
            "x y point nte faa pom\n1.5 2 1 0.41933978740116556 -12.25 0\n");
}

// A spreadsheet's CSV in Windows-1252 with a decimal comma, read without --decimal-separator:
// every row is left out, and the report says once which option reads them.
TEST_F(ImportProgramTest, HintsAtTheDecimalSeparatorWhenEveryNumberHoldsAComma) {
  const std::string table = kData + "/import_windows1252_header_decimal_comma.csv";
  // The column names arrive as UTF-8 while the file's header is in Windows-1252, so they can match
  // only after the header has been converted.
  ASSERT_EQ(Import({table, In("p.txt"), "--lon", "Länge (°)", "--lat", "Breite (°)", "--height",
                    "Höhe über NN (m)", "--gravity", "Schwere (mGal)", "--crs-to", "tmerc"}),
            1);
  // Every number in these rows has a decimal comma, yet each row is reported once, for its
  // longitude alone. The hint about the separator is a single line for all four rows and quotes
  // the first of them as its example.
  EXPECT_EQ(Err(),
            "tovrel-density-import: read 4 rows of " + table +
                " (semicolon-separated)\n"
                "tovrel-density-import: " +
                table +
                " is not UTF-8 (byte 0xE4 on line 1); read as Windows-1252, in which it is 'ä' "
                "(--encoding utf-8 or windows-1252 names the encoding outright)\n"
                "tovrel-density-import: left out 4 rows (4 not a number):\n"
                "  line 2: '6,9573' in Länge (°) is not a number\n"
                "  line 3: '8,4578' in Länge (°) is not a number\n"
                "  line 4: '7,1002' in Länge (°) is not a number\n"
                "  line 5: '7,5012' in Länge (°) is not a number\n"
                "tovrel-density-import: 4 rows left out hold numbers with a decimal comma and no "
                "point (the first: line 2, '6,9573' in Länge (°)); try --decimal-separator ,\n"
                "tovrel-density-import: no usable row in " +
                table + "; nothing written\n");
}

// --separator reads the fields at another delimiter than the header line shows most: here the
// header's commas are part of the names, and a wrong separator is refused as bad usage.
TEST_F(ImportProgramTest, ReadsTheFieldsAtTheSeparatorGiven) {
  const std::string table = In("tabs.txt");
  std::ofstream(table, std::ios::binary) << "x,m\ty,m\tfaa\th\n1\t2\t-12.5\t10\n";
  // The names x,m and y,m hold the comma themselves and are found only if the header is split at
  // tabs.
  ASSERT_EQ(Import({table, In("p.txt"), "--x", "x,m", "--y", "y,m", "--faa", "faa", "--height", "h",
                    "--separator", "tab"}),
            0)
      << Err();
  EXPECT_NE(Err().find("(tab-separated)"), std::string::npos) << Err();
  EXPECT_EQ(ReadBytes(In("p.txt")), "x y point nte faa pom\n1 2 1 0.41933978740116556 -12.5 0\n");
  // The option takes the separator's name and not the character, so ';' is refused although
  // semicolon is a valid choice.
  EXPECT_EQ(Import({table, In("q.txt"), "--x", "x,m", "--y", "y,m", "--faa", "faa", "--height", "h",
                    "--separator", ";"}),
            2);
  EXPECT_NE(Err().find("--separator takes 'comma', 'semicolon', 'tab' or 'blank', not ';'"),
            std::string::npos)
      << Err();
}

// The name of the point file cannot be resolved (a symbolic link that leads to itself): it names
// no file of the run, and writing it fails with the cause.
TEST_F(ImportProgramTest, SaysWhyAPointFileThatCannotBeResolvedIsNotWritten) {
  // A path through loop leads back to loop until the system gives up, and the message carries the
  // system's own text for that.
  fs::create_symlink(dir_ / "loop", dir_ / "loop");
  const std::string named = kData + "/import_quoted_names.csv";
  EXPECT_EQ(Import({named, In("loop/p.txt"), "--lon", "longitude", "--lat", "latitude", "--height",
                    "height_m", "--gravity", "gravity_mgal", "--crs-to", "utm"}),
            1);
  EXPECT_NE(Err().find("cannot write " + In("loop/p.txt") + ": Too many levels of symbolic links"),
            std::string::npos)
      << Err();
}

// The station map the importer writes, with its columns for repeated stations, is the map the
// companion reads: its names reach the CSV of results.
TEST_F(ImportProgramTest, TheCompanionReadsTheStationMapItWrites) {
  const std::string table = In("repeats.csv");
  std::ofstream(table, std::ios::binary)
      << "name,x,y,faa,h\n\"Base, north\",0,0,10,100\nA,500,0,12,110\n\"Base, north\",0,0,10.4,100\n"
         "B,0,500,11,90\nC,500,500,13,95\n";
  ASSERT_EQ(Import({table, In("p.txt"), "--x", "x", "--y", "y", "--faa", "faa", "--height", "h",
                    "--station", "name"}),
            0)
      << Err();
  // The spread of the pair is 10.4 - 10 = 0.4, printed without the rounding error of the binary
  // subtraction.
  EXPECT_NE(Err().find("  lines 2, 4 at x 0, y 0: 0.4 mGal\n"), std::string::npos) << Err();
  // The leading line break ties the match to the start of a row. After the name come x and y, then
  // same_xy_as, which points to point 1, and readings, which is 1 because the repeats were kept
  // apart and not averaged.
  EXPECT_NE(ReadBytes(In("p_stations.csv")).find("\r\n3,\"Base, north\",0,0,1,1\r\n"),
            std::string::npos)
      << ReadBytes(In("p_stations.csv"));
  // The map is handed over just as the importer left it, so a change to its format on either side
  // shows up here.
  ASSERT_EQ(RunProgram(TOVREL_CLI_PATH,
                       {"--quiet", "--decimal-separator", ".", In("p.txt"), In("result.dat"),
                        "--inner", "100", "--outer", "1000", "--min", "1", "--csv", In("out.csv"),
                        "--stations", In("p_stations.csv")}),
            0)
      << Err();
  const std::string csv = ReadBytes(In("out.csv"));
  EXPECT_NE(csv.find("\r\n1,\"Base, north\",0,0,"), std::string::npos) << csv;
  // Point 3 shares its place with point 1 but still has a result line of its own, under the same
  // quoted name.
  EXPECT_NE(csv.find("\r\n3,\"Base, north\",0,0,"), std::string::npos) << csv;
  // C is the fifth row of the table; its number shows that the repeat was not dropped from the
  // count.
  EXPECT_NE(csv.find("\r\n5,C,500,500,"), std::string::npos) << csv;
}

}  // namespace
