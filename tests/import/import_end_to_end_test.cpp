// The import as a user runs it: a child process of the built program, and the companion reading
// what it wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;
constexpr char kTmerc22[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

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
  const fs::path& dir_ = folder_.Path();
};

TEST_F(ImportProgramTest, NamedStationsGoThroughTheCompanion) {
  ASSERT_EQ(Import({kData + "/import_quoted_names.csv", In("points.txt"), "--lon", "longitude",
                    "--lat", "latitude", "--height", "height_m", "--gravity", "gravity_mgal",
                    "--station=station", "--crs-to", kTmerc22}),
            0)
      << Err();
  EXPECT_EQ(Err(), "tovrel-density-import: read 5 rows of " + kData +
                       "/import_quoted_names.csv (comma-separated)\n"
                       "tovrel-density-import: wrote 5 points to " +
                       In("points.txt") +
                       "\n"
                       "tovrel-density-import: wrote the station map " +
                       In("points_stations.csv") + "\n");
  EXPECT_TRUE(ReadBytes(In("points.txt")).starts_with("x y point nte faa pom\n0 0 1 0 0 0\n"));
  EXPECT_TRUE(
      ReadBytes(In("points_stations.csv")).starts_with("point,station,Longitude,Latitude\r\n"));

  // The header line is no point line to the companion; the five stations are.
  ASSERT_EQ(RunProgram(TOVREL_CLI_PATH, {"--quiet", "--decimal-separator", ".", In("points.txt"),
                                         In("result.dat"), "--min", "1"}),
            0)
      << Err();
  EXPECT_TRUE(Out().starts_with("5 points written to ")) << Out();
}

TEST_F(ImportProgramTest, ReportsRowsLeftOutAndSharedCoordinates) {
  const std::string table = In("table.csv");
  {
    std::ofstream out(table, std::ios::binary);
    out << "x;y;faa;h\n";
    for (int i = 1; i <= 7; ++i) out << i << ";" << i << ";oops;1\n";
    out << "0;0;1;1\n0;0;2;2\n-0;0;3;3\n";
  }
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
                "tovrel-density-import: 2 stations share x and y with an earlier station; the "
                "density run keeps only the first of each (x, y) in the disks and rings (each "
                "still gets its result line)\n"
                "tovrel-density-import: wrote 3 points to " +
                In("points.txt") + "\n");
  EXPECT_EQ(ReadBytes(In("points.txt")),
            "x y point nte faa pom\n"
            "0 0 1 0.041933978740116555 1 0\n"
            "0 0 2 0.08386795748023311 2 0\n"
            "-0 0 3 0.12580193622034966 3 0\n");
}

TEST_F(ImportProgramTest, AnswersWithTheExitStatusOfEachOutcome) {
  const std::string named = kData + "/import_quoted_names.csv";
  const std::vector<std::string> good{"--lon",    "longitude", "--lat",     "latitude",
                                      "--height", "height_m",  "--gravity", "gravity_mgal",
                                      "--crs-to", "utm"};
  auto with = [&good](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), good.begin(), good.end());
    return arguments;
  };

  EXPECT_EQ(Import({"--version"}), 0);
  EXPECT_EQ(Out(), std::string("tovrel-density-import ") + TOVREL_VERSION + "\n");
  EXPECT_EQ(Import({"--help"}), 0);
  EXPECT_NE(Out().find("--crs-to CRS"), std::string::npos);

  EXPECT_EQ(Import(with({named, In("p.txt")})), 0);
  EXPECT_NE(Err().find("UTM zone 34N (EPSG:32634), the zone of the survey's centre (22.2500, "
                       "7.3750)"),
            std::string::npos)
      << Err();

  // Bad usage: 2, with the header's columns for an unknown one.
  EXPECT_EQ(Import(with({named, In("p.txt"), "--pom", "Bouguer"})), 2);
  EXPECT_EQ(Err(),
            "tovrel-density-import: --pom: the table has no column 'Bouguer'; its columns are "
            "1 'Station', 2 'Longitude', 3 'Latitude', 4 'Height_m', 5 'Gravity_mGal'\n"
            "Try 'tovrel-density-import --help' for more information.\n");
  EXPECT_EQ(Import(with({named})), 2);
  EXPECT_EQ(Import(with({named, In("p.txt"), "--frobnicate"})), 2);
  EXPECT_EQ(Import({named, In("p.txt"), "--lon", "2", "--lat", "3", "--faa", "5", "--height", "4"}),
            2);
  EXPECT_NE(Err().find("--lon and --lat need --crs-to"), std::string::npos) << Err();
  EXPECT_EQ(Import({named, In("p.txt"), "--lon", "2", "--lat", "3", "--faa", "5", "--height", "4",
                    "--crs-to", "EPSG:999999"}),
            2);
  EXPECT_NE(Err().find("'EPSG:999999' is not a CRS that PROJ knows"), std::string::npos) << Err();
  EXPECT_EQ(Import(with({named, named})), 2);  // the table would be overwritten
  EXPECT_EQ(ReadBytes(named).substr(0, 7), "Station");

  // Run errors: 1.
  EXPECT_EQ(Import(with({In("absent.csv"), In("p.txt")})), 1);
  EXPECT_NE(Err().find("cannot read " + In("absent.csv") + ": "), std::string::npos);
  EXPECT_EQ(Import(with({named, In("no/such/folder/p.txt")})), 1);
  EXPECT_NE(Err().find("cannot write " + In("no/such/folder/p.txt") + ": "), std::string::npos);
}

TEST_F(ImportProgramTest, EndsWithStatusOneWhenNoRowIsUsable) {
  ASSERT_EQ(Import({kData + "/import_missing_and_text_values.csv", In("p.txt"), "--x", "x", "--y",
                    "y", "--faa", "faa", "--nte", "elev", "--point", "faa"}),
            1);
  EXPECT_EQ(Err(),
            "tovrel-density-import: read 5 rows of " + kData +
                "/import_missing_and_text_values.csv (comma-separated)\n"
                "tovrel-density-import: left out 5 rows (2 missing value, 1 not a number, 2 not "
                "an integer):\n"
                "  line 2: '5.5' in faa is not an integer\n"
                "  line 3: y is missing\n"
                "  line 4: faa is missing\n"
                "  line 5: 'high' in elev is not a number\n"
                "  line 6: '7e1' in faa is not an integer\n"
                "tovrel-density-import: no usable row in " +
                kData + "/import_missing_and_text_values.csv; nothing written\n");
  EXPECT_FALSE(fs::exists(In("p.txt")));
}

}  // namespace
