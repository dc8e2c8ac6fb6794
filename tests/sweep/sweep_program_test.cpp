// tovrel-density-sweep as a user runs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/sweep_table.h"
#include "tests/sweep/sweep_test_support.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// This process's own folder for the files of its tests, so that runs side by side never share one.
const fs::path& ScratchFolder() {
  // Built on the first call and kept until the process exits, so the tests here share one folder
  // and have to tell their files apart by the names they pass to Scratch.
  static const TestFolder folder("sweep_program");
  return folder.Path();
}

// Found by going up from the test data folder, so the example has to keep its place relative to
// that folder.
const std::string kSurvey = std::string(TOVREL_TEST_DATA) + "/../../examples/survey.txt";

// Gives a path only and creates nothing. As the last argument of RunProgram it is a stem to which
// .out and .err are added; for a table or plot it is the file name itself.
std::string Scratch(const std::string& name) {
  return (ScratchFolder() / ("sweep_program_" + name)).string();
}

TEST(SweepProgram, RefusesBadRadiiWithStatus2NamingOptionAndValue) {
  // The arguments are shell text, so '' reaches the program as an empty word. The 1e7 case names
  // no outer radius: 10000000 is itself within the limit, but the default outer radius, five times
  // as large, is 50000000 and goes beyond 20000000.
  const struct { const char* arguments; const char* message; } cases[] = {
      {"--inner ''", "--inner needs a comma-separated list of radii in metres, not ''"},
      {"--inner 1000,-5",
       "--inner takes radii in metres above zero and at most 20000000, and '-5' in '1000,-5'"},
      {"--inner 0", "--inner takes radii in metres above zero and at most 20000000, and '0' in '0'"},
      {"--inner 1e308",
       "--inner takes radii in metres above zero and at most 20000000, and '1e308' in '1e308'"},
      {"--inner 1e7", "--outer radius '50000000' is above the largest radius, 20000000 m"},
      {"--inner 2000,1000", "--inner takes ascending radii, and '1000' follows '2000'"},
      {"--inner 1000 --outer 1000", "--outer radius '1000' is not above its inner radius '1000'"},
      {"--inner 1000,2000 --outer 5000,1500",
       "--outer takes ascending radii, and '1500' follows '5000'"},
      {"--outer-ratio 1", "--outer-ratio takes a number above 1, not '1'"},
      {"--outer-ratio 0.5 --inner 1000", "--outer-ratio takes a number above 1, not '0.5'"},
      {"--outer 5000", "--outer needs --inner"},
      {"--min x", "--min takes a whole number, not 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The survey is a readable one, so that a refusal can only come from the options. The cases
    // reuse one scratch name, which works because RunProgram reads both outputs back before the
    // next run overwrites them.
    const ProgramRun run =
        RunProgram(TOVREL_SWEEP_PATH, std::string(c.arguments) + " " + Quoted(kSurvey),
                   Scratch("bad"));
    // Status 2 stands for a bad command line; the tests below expect 1 where the options are fine
    // but the points end the run.
    EXPECT_EQ(run.status, 2);
    // A search, not an equality: some expected messages stop in mid-sentence, and the program may
    // print more after them.
    EXPECT_NE(run.err.find(std::string("tovrel-density-sweep: ") + c.message), std::string::npos)
        << run.err;
  }
}

TEST(SweepProgram, WritesTheTableSuggestsAPairAndDrawsThePlot) {
  const std::string table = Scratch("table.csv");
  const std::string plot = Scratch("plot.png");
  // A table or plot left by an earlier pass in the same folder would satisfy the checks below even
  // if this run wrote neither. Removing a file that does not exist is no error.
  fs::remove(table);
  fs::remove(plot);
  const ProgramRun run = RunProgram(
      TOVREL_SWEEP_PATH,
      "--inner 500,1000,2000 --table " + Quoted(table) + " --plot " + Quoted(plot) + " " +
          Quoted(kSurvey),
      Scratch("run"));
  // Stops the test here on failure, since the rest reads the files that the run should have
  // written.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("station spacing (median distance to the nearest station): "),
            std::string::npos);
  EXPECT_NE(run.err.find("suggested radii "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Parasnis, whole survey: "), std::string::npos) << run.out;
  const std::string csv = ReadWholeFile(table);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "inner,outer,points,passed,trusted,median_d,q1_d,q3_d,mad_d,weighted_median_d,"
            "weighted_median_se,median_se_d,suggested,criterion,field_radius");
  // The first row starts right after the header's line end, two bytes long. It shows the default
  // ratio, 500 x 5 = 2500, and 2000 points.
  EXPECT_EQ(csv.find("500,2500,2000,"), csv.find("\r\n") + 2);
  // Row by row: the suggested row has a criterion and a field radius of the outer radius or
  // twice it, and the companion's command line names both.
  std::size_t rows = 0, suggested = 0;
  // Start of the current row; the loop's position is the line end that closes it. A last row
  // without its line end would not be counted, and the row count below would then fail.
  std::size_t begin = csv.find("\r\n") + 2;
  for (std::size_t at = begin; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) {
    std::vector<std::string> fields;
    std::stringstream row(csv.substr(begin, at - begin));
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    // getline yields no field after a trailing comma: "a,b," gives two fields where the row has
    // three. The empty last one is added by hand, or the count of 15 would fail for a row with an
    // empty field radius.
    if (csv[at - 1] == ',') fields.emplace_back();
    begin = at + 2;
    ++rows;
    // Must hold before columns 12 to 14 are read by index: suggested, criterion and field radius
    // in the header's order.
    ASSERT_EQ(fields.size(), 15u);
    if (fields[12] != "1") continue;
    ++suggested;
    ASSERT_FALSE(fields[13].empty());
    const double outer = std::stod(fields[1]);
    const double field = std::stod(fields[14]);
    EXPECT_TRUE(field == outer || field == 2 * outer) << fields[14];
    EXPECT_NE(run.err.find("the companion at the suggested setting: tovrel-density-cli "),
              std::string::npos)
        << run.err;
    // The radii are pasted as the table's own text, so the command line has to write them with the
    // same digits, not merely the same values.
    EXPECT_NE(run.err.find(" --inner " + fields[0] + " --outer " + fields[1] +
                           " --min 5 --undefined skip --field-radius " + fields[14] + " --csv "),
              std::string::npos)
        << run.err;
  }
  // One row for each inner radius. The count of suggested rows also proves that the checks inside
  // the loop ran, since they are passed over for the other rows.
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(suggested, 1u);
  // A PNG file opens with a byte that is not text, followed by these three letters, hence the
  // offset of 1.
  EXPECT_EQ(ReadWholeFile(plot).substr(1, 3), "PNG");
}

// Radii of whole metres show as whole metres, on the terminal and in the table: "100000", never
// "1e+05".
TEST(SweepProgram, ShowsTheRadiiInWholeMetres) {
  const std::string table = Scratch("metres.csv");
  const ProgramRun run = RunProgram(
      TOVREL_SWEEP_PATH, "--inner 20000,40000 --table " + Quoted(table) + " " + Quoted(kSurvey),
      Scratch("metres"));
  ASSERT_EQ(run.status, 0) << run.err;
  // The leading line break ties the match to the start of a row, and the blanks pin the
  // right-aligned columns. The outer radius is again five times the inner: 20000 gives 100000.
  EXPECT_NE(run.out.find("\n     20000     100000 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n     40000     200000 "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("e+"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("e+"), std::string::npos) << run.err;
  const std::string csv = ReadWholeFile(table);
  EXPECT_NE(csv.find("\r\n20000,100000,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n40000,200000,"), std::string::npos) << csv;
}

TEST(SweepProgram, AnswersHelpAndVersion) {
  const ProgramRun help = RunProgram(TOVREL_SWEEP_PATH, "--help", Scratch("help"));
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--outer-ratio K"), std::string::npos);
  const ProgramRun version = RunProgram(TOVREL_SWEEP_PATH, "--version", Scratch("version"));
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the program's name.
  EXPECT_EQ(version.out.rfind("tovrel-density-sweep ", 0), 0u);
}

// As the companion names the point that ends its run, with the pair it ended.
TEST(SweepProgram, NamesTheUndefinedPointThatEndsTheSweep) {
  const std::string points = std::string(TOVREL_TEST_DATA) + "/run_equal_nte_after_five_points.txt";
  const ProgramRun run = RunProgram(TOVREL_SWEEP_PATH, "--inner 1,2 --min 1 --undefined stop " +
                                                         Quoted(points),
                                    Scratch("undefined"));
  // With "stop" the first undefined point ends the whole run as a failure, status 1, and the
  // message names pair 1/5, the first of the two.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tovrel-density-sweep: radii 1/5 m: point 30 (line 7): Floating point "
                         "division by zero; --undefined skip counts such points as not passed"),
            std::string::npos)
      << run.err;
  // By default a flat patch is skipped, and counted per pair.
  for (const std::string skip : {"", "--undefined skip "}) {
    // The empty string leaves the option out, and both runs must give the same result. The other
    // text ends in a blank to keep it apart from the file name.
    const ProgramRun skipped = RunProgram(
        TOVREL_SWEEP_PATH, "--inner 1,2 --min 1 " + skip + Quoted(points), Scratch("skipped"));
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(skipped.err.find("tovrel-density-sweep: radii 1/5 m: 2 points undefined (a flat "
                               "patch: disk and ring of the same mean nte), counted as not passed"),
              std::string::npos)
        << skipped.err;
  }
}

TEST(SweepProgram, ReportsAFileWithoutUsableLineWithStatus1) {
  const ProgramRun run = RunProgram(
      TOVREL_SWEEP_PATH,
      Quoted(std::string(TOVREL_TEST_DATA) + "/run_no_usable_line.txt"), Scratch("empty"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no usable point line in "), std::string::npos) << run.err;
}

}  // namespace
