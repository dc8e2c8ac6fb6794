// tovrel-density-map as a user runs it: a child process, without a display.

#include "view/map_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/option_help.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// A std::string rather than a character pointer, so that the tests can append file names to it
// with +.
const std::string kData = TOVREL_TEST_DATA;

// GoogleTest makes a new fixture object for each test, so each test starts with an empty folder of
// its own and no file passes from one test to the next.
class MapProgramTest : public testing::Test {
 protected:
  // Runs `program` with no display and no platform chosen, in the C locale; its output and error go
  // to files of the test folder. Returns the exit status.
  int Run(const char* program, const std::vector<std::string>& arguments) {
    // LC_ALL stands in both lists: the inherited value goes and C takes its place. The tests
    // compare whole messages, among them the system's "No such file or directory", which another
    // locale could translate.
    const std::vector<std::string> environment = EnvironmentWithout(
        {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LC_ALL"}, {"LC_ALL=C"});
    const int status =
        RunChild({program, arguments, dir_ / "stdout", dir_ / "stderr", environment});
    // EXPECT, since the ASSERT macros return without a value and do not compile in a function that
    // returns int. The -1 still reaches the caller, whose own comparison of the status then fails
    // too.
    EXPECT_NE(status, -1) << program << " did not start";
    return status;
  }
  int Map(const std::vector<std::string>& arguments) { return Run(TOVREL_MAP_PATH, arguments); }

  // Out and Err read the same two files whichever program ran, so they tell of the latest Run only
  // and must be read before the next one.
  std::string Out() const { return ReadBytes(dir_ / "stdout"); }
  std::string Err() const { return ReadBytes(dir_ / "stderr"); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  TestFolder testFolder_{"tovrel_map"};
  // Must stay below testFolder_: members are initialised in the order of their declaration, and
  // this one copies the folder's path.
  const fs::path dir_ = testFolder_.Path();
};

TEST_F(MapProgramTest, DrawsTheExamplesResult) {
  const std::string result = Path("survey_tovrel.dat");
  // ASSERT, because the map below reads the file that this run writes.
  ASSERT_EQ(Run(TOVREL_CLI_PATH, {TOVREL_EXAMPLE_SURVEY, result, "--quiet"}), 0) << Err();
  ASSERT_EQ(Map({result, Path("survey.png")}), 0) << Err();
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Out(), "");
  // The size without --size. An image that cannot be loaded has the size 0x0, so this also shows
  // that the file is a readable picture.
  EXPECT_EQ(QImage(QString::fromStdString(Path("survey.png"))).size(), QSize(1600, 1000));
  // Here the option comes before the files and is joined to its value by =; the next test gives
  // options after the files with the value as a separate argument.
  ASSERT_EQ(Map({"--size=900x600", result, Path("survey.svg")}), 0) << Err();
  EXPECT_NE(ReadBytes(Path("survey.svg")).find("<svg"), std::string::npos);
}

TEST_F(MapProgramTest, DrawsTheCsvBySeWithALimit) {
  const std::string csv = kData + "/result_csv_with_se.csv";
  ASSERT_EQ(Map({csv, Path("se.png"), "--colour", "se", "--max-se", "1", "--size", "640x400"}), 0)
      << Err();
  EXPECT_EQ(QImage(QString::fromStdString(Path("se.png"))).size(), QSize(640, 400));
}

TEST_F(MapProgramTest, ReportsUnreadableFilesWithStatusOne) {
  const std::string missing = Path("missing.dat");
  const std::string csvNeeded =
      "colouring by se(d) or leaving points out by "
      "se(d) needs a file with an se_d column "
      "(the companion's CSV)";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{missing, Path("a.png")},
       "Error by opening file " + missing + ": No such file or directory"},
      {{kData + "/run_worked_example.txt", Path("a.png")},
       kData + "/run_worked_example.txt, line 1: not a line of a density "
               "result file"},
      {{kData + "/result_worked_example.dat", Path("a.png"), "--colour", "se"}, csvNeeded},
      {{kData + "/result_worked_example.dat", Path("no/a.png")},
       "Error by writing file " + Path("no/a.png") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Map(c.arguments), 1);
    // The whole error output is compared, so a stray warning beside the message fails the test as
    // well.
    EXPECT_EQ(Err(), "tovrel-density-map: " + c.message + "\n");
  }
  EXPECT_FALSE(fs::exists(Path("a.png")));
}

TEST_F(MapProgramTest, AnswersUsageHelpAndVersion) {
  // The files named here do not exist, yet the status is 2 and not 1: the command line is refused
  // before a file is opened. The names a and b lack an image ending too, but the expected message
  // is about the option, so a bad option is reported ahead of a bad image name.
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } bad[] = {
      {{"only.dat"}, "RESULT_FILE and IMAGE_FILE are required"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
      {{"a", "b", "--size", "10x10"},
       "--size takes WIDTHxHEIGHT in pixels, each 200 to 20000, not '10x10'"},
      {{"a", "b", "--colour", "red"}, "--colour takes d, se, field or bouguer, not 'red'"},
      {{"a", "b", "--density-range", "3.4,1.5"},
       "--density-range takes LO,HI, two numbers with '.' as the decimal point and LO below HI, "
       "not '3.4,1.5'"},
      {{"a", "b", "--density-range", "1.5"},
       "--density-range takes LO,HI, two numbers with '.' as the decimal point and LO below HI, "
       "not '1.5'"},
      {{"a", "b", "--max-se", "0,5"},
       "--max-se takes a number of 0 or more with '.' as its decimal point, "
       "not '0,5'"},
      {{"a", "b", "--size"}, "--size needs a value"},
      {{"a", "b", "--bold"}, "unknown option '--bold'"},
      {{"a.dat", "out/map.jpg"},
       "the name of an image file ends in .png or .svg, not 'out/map.jpg'"},
      {{"a.dat", "map"}, "the name of an image file ends in .png or .svg, not 'map'"},
      {{"a.dat", "png"}, "the name of an image file ends in .png or .svg, not 'png'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(Map(c.arguments), 2);
    // rfind from position 0 can match only at the start, so this checks how the output begins and
    // leaves the rest of the usage text open.
    EXPECT_EQ(Err().rfind("tovrel-density-map: " + c.problem + "\nUsage: tovrel-density-map ", 0),
              0u)
        << Err();
  }
  EXPECT_EQ(Map({"--help"}), 0);
  EXPECT_EQ(Out().rfind("Usage: tovrel-density-map RESULT_FILE IMAGE_FILE [options]\n", 0), 0u);
  EXPECT_NE(Out().find("--max-se X"), std::string::npos);
  EXPECT_EQ(Map({"--version"}), 0);
  EXPECT_EQ(Out(), "tovrel-density-map " TOVREL_VERSION "\n");
}

// Each option of the table has one entry in --help and a place in the usage line; --help holds no
// entry that the table lacks. An alias is taken but not listed in the help.
TEST(MapOptionTable, DrivesTheHelpAndTheWalk) {
  // Serves only to build the table; the walk below returns options of its own in the MapCommand.
  MapOptions options;
  ExpectHelpFromTable(MapOptionTable(options), MapHelpText(), MapUsageText());
  // Parsed within the test's own process, and neither file has to exist for the action to be Run.
  const MapCommand walked = ParseMapCommandLine({"--color=se", "a.csv", "b.png", "--max-se", "2"});
  ASSERT_EQ(walked.action, MapCommand::Action::Run) << walked.problem;
  EXPECT_EQ(walked.options.picture.colourBy, ColourBy::SeD);
  EXPECT_EQ(walked.options.picture.maxSe, 2.0);
}

TEST_F(MapProgramTest, TakesTheCrsFromTheOptionOrTheCsvsSidecar) {
  const std::string csv = Path("survey.csv");
  // Copied so that the sidecar, which shares the CSV's name up to the ending, can be written
  // beside it in the test folder and not among the test data.
  fs::copy_file(kData + "/result_csv_with_se.csv", csv);
  // A CRS refused from the option is a usage error, status 2; one refused from the sidecar below
  // gives status 1.
  EXPECT_EQ(Map({csv, Path("a.png"), "--crs", "EPSG:999999"}), 2);
  EXPECT_EQ(Err().rfind("tovrel-density-map: --crs 'EPSG:999999': not a CRS that PROJ knows (", 0),
            0u)
      << Err();
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // child starts. The later write replaces it.
  std::ofstream(Path("survey.prj")) << "GEOGCS[";
  EXPECT_EQ(Map({csv, Path("a.png")}), 1);
  EXPECT_EQ(Err().rfind("tovrel-density-map: " + Path("survey.prj") + ": PROJ cannot read it", 0),
            0u)
      << Err();
  EXPECT_FALSE(fs::exists(Path("a.png")));
  // A CRS in degrees would draw a graticule of its own over metres; a name is not looked up.
  std::ofstream(Path("survey.prj"))
      << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]\n";
  EXPECT_EQ(Map({csv, Path("a.png")}), 1);
  EXPECT_EQ(Err(), "tovrel-density-map: " + Path("survey.prj") +
                       ": WGS 84 is a geographic CRS, whose coordinates are degrees of longitude "
                       "and latitude; the x and y of " +
                       csv + " are metres on a map, which need a projected CRS in metres\n");
  // The first is a name, the second a geographic CRS given by its code.
  for (const char* crs : {"ff", "EPSG:4326"}) {
    EXPECT_EQ(Map({csv, Path("a.png"), "--crs", crs}), 2);
    EXPECT_EQ(Err().rfind("tovrel-density-map: --crs '" + std::string(crs) + "': ", 0), 0u);
  }
  // Checked before the last run, so that the a.png found after it can only come from that run.
  EXPECT_FALSE(fs::exists(Path("a.png")));
  // --crs before the sidecar.
  EXPECT_EQ(Map({csv, Path("a.png"), "--crs", "32734"}), 0) << Err();
  // The sidecar still holds the CRS in degrees that gave status 1 above, so success here shows
  // that the option won.
  EXPECT_TRUE(fs::exists(Path("a.png")));
}

}  // namespace
