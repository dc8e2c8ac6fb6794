// Each pair of a sweep against the companion run at its radii, byte for byte.

#include "sweep/sweep_engine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "examples/survey_generator.h"
#include "results/result_file.h"
#include "tests/sweep/sweep_test_support.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// This process's own folder for the files of its tests, so that runs side by side never share one.
const fs::path& ScratchFolder() {
  static const TestFolder folder("sweep_engine");
  return folder.Path();
}

const std::string kData = TOVREL_TEST_DATA;

// The result lines of each pair, as the run formats them, and the pairs the sweep said it was
// done with, in order, each with the bytes it had then.
class ResultLines : public SweepSink {
 public:
  explicit ResultLines(std::size_t pairs) : lines(pairs) {}
  void Take(std::size_t pair, const PointRecord& point, const DiskRingResult& result) override {
    char bytes[kMaxResultLineBytes];
    lines[pair].append(bytes, FormatResultLine(bytes, point, result));
  }
  void PairDone(std::size_t pair) override { done.emplace_back(pair, lines[pair].size()); }
  std::vector<std::string> lines;
  std::vector<std::pair<std::size_t, std::size_t>> done;
};

// The companion's result file at these radii without its header line.
std::string CompanionLines(const std::string& pointFile, const RadiusPair& pair, char separator,
                           const std::string& extra, const std::string& scratch) {
  const std::string result = scratch + ".dat";
  // The companion reads its radii with the point file's separator.
  const auto radius = [separator](double radiusM) {
    std::string text = RadiusText(radiusM);
    for (char& c : text) c = c == '.' ? separator : c;
    return Quoted(text);
  };
  const ProgramRun run = RunProgram(TOVREL_CLI_PATH,
                                    "--quiet --inner " + radius(pair.innerM) + " --outer " +
                                        radius(pair.outerM) + " " + extra + " " +
                                        Quoted(pointFile) + " " + Quoted(result),
                                    scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string bytes = ReadWholeFile(result);
  return bytes.substr(std::min(bytes.size(), bytes.find("\r\n") + 2));
}

// The index of the first differing line, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) {
      return "sweep:     " + a.substr(lineStart, a.find('\n', lineStart) - lineStart) +
             "\ncompanion: " + b.substr(lineStart, b.find('\n', lineStart) - lineStart);
    }
    if (a[i] == '\n') lineStart = i + 1;
  }
  return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

struct Case {
  std::string name;
  std::string pointFile;
  std::vector<RadiusPair> pairs;
  std::int32_t minCount = 5;
  char separator = '.';
  bool skipUndefined = false;
  std::string companionOptions;
  std::size_t blockPoints = SweepEngine::Settings{}.blockPoints;
};

void ExpectCompanionBytes(const Case& c) {
  SCOPED_TRACE(c.name);
  RunSettings read;
  read.pointFilePath = c.pointFile;
  read.columns = {0, 1, 2, 3, 4, 5};
  read.decimalSeparator = c.separator;
  const SweepSurvey survey = ReadSweepSurvey(read);
  SweepEngine::Settings settings;
  settings.decimalSeparator = c.separator;
  settings.minCount = c.minCount;
  settings.skipUndefined = c.skipUndefined;
  settings.pairs = c.pairs;
  settings.workers = 2;
  settings.blockPoints = c.blockPoints;
  SweepEngine engine(survey.points, settings);
  EXPECT_EQ(engine.Indexed(), c.name != "huge_keys");
  ResultLines lines(c.pairs.size());
  ASSERT_FALSE(engine.Run(lines, [](std::size_t) { return true; }).has_value());
  // Each pair done once, in order, when every one of its estimates had been taken.
  ASSERT_EQ(lines.done.size(), c.pairs.size());
  for (std::size_t p = 0; p < c.pairs.size(); ++p) {
    EXPECT_EQ(lines.done[p].first, p);
    EXPECT_EQ(lines.done[p].second, lines.lines[p].size());
  }
  const std::string scratch = (ScratchFolder() / ("sweep_engine_" + c.name)).string();
  for (std::size_t p = 0; p < c.pairs.size(); ++p) {
    SCOPED_TRACE(RadiusText(c.pairs[p].innerM) + "/" + RadiusText(c.pairs[p].outerM));
    const std::string companion =
        CompanionLines(c.pointFile, c.pairs[p], c.separator,
                       "--min " + std::to_string(c.minCount) + " " + c.companionOptions, scratch);
    EXPECT_TRUE(lines.lines[p] == companion) << FirstDifference(lines.lines[p], companion);
  }
}

// A gridded survey: stations 100 m apart, so that rows lie exactly on the window edges and at
// exactly the inner and outer radius, and a second set a tenth of a micrometre off the grid, where
// a window bound's six decimals round across a station.
std::string GriddedSurvey() {
  std::string text = "x y point nte faa pom\n";
  char line[200];
  int point = 0;
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 30; ++j) {
      const double x = 500000 + 100.0 * i + (j % 3 == 0 ? 1e-7 : 0);
      const double y = 5400000.25 + 100.0 * j - (i % 4 == 0 ? 3e-7 : 0);
      const double nte = 30 + 10 * std::sin(i * 0.3) * std::cos(j * 0.2) + 0.1 * ((i * j) % 7);
      std::snprintf(line, sizeof line, "%.7f %.7f %d %.3f %.3f %.3f\n", x, y, ++point, nte,
                    2.6 * nte + 0.01 * ((i + 3 * j) % 11), 0.001 * i);
      text += line;
    }
  }
  return text;
}

TEST(SweepEngine, GivesEachPairTheCompanionsBytes) {
  std::setlocale(LC_NUMERIC, "C");
  const std::string gridded = (ScratchFolder() / "sweep_gridded_survey.txt").string();
  WriteWholeFile(gridded, GriddedSurvey());
  // Whole numbers, x beyond 2^53, which no double holds exactly.
  const std::string integers = (ScratchFolder() / "sweep_integer_survey.txt").string();
  std::string text;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const int nte = i * j + i + (j * j) % 5;
      text += "900719925474099" + std::to_string(20 + 10 * i) + " " + std::to_string(10 * j) + " " +
              std::to_string(8 * i + j) + " " + std::to_string(nte) + " " +
              std::to_string(3 * nte + (i * 7 + j) % 4) + " " + std::to_string(i % 3) + "\n";
    }
  }
  WriteWholeFile(integers, text);
  const Case cases[] = {
      {"example", kData + "/../../examples/survey.txt",
       {{500, 2500}, {1000, 5000}, {2000, 10000}, {4000, 20000}}, 5, '.', false, ""},
      {"gridded", gridded, {{100, 200}, {200, 300}, {200, 1000}, {300, 500.0000004}}, 3, '.', false,
       ""},
      {"repeated_xy", kData + "/run_repeated_xy.txt", {{1, 2}, {5, 50}}, 1, '.', false, ""},
      {"twelve", kData + "/window_twelve_points.txt", {{100, 150}, {150, 300}, {250, 1000}}, 2,
       '.', true, "--undefined skip"},
      // Keys beyond 2^53: the table refuses an index and every window is a select.
      {"huge_keys", integers, {{15, 35}, {10, 20}, {25.5, 40}}, 1, '.', false, ""},
      {"comma", kData + "/run_worked_example_decimal_comma.txt", {{1, 2}, {0.5, 2}}, 1, ',',
       false, "--decimal-separator ,"},
      {"undefined_skipped", kData + "/run_equal_nte_after_five_points.txt", {{1, 2}, {2, 4}}, 1,
       '.', true, "--undefined skip"},
      // Blocks of 333 points, each taken in its spatial order, the last one short; and blocks of
      // one point.
      {"small_blocks", kData + "/../../examples/survey.txt", {{500, 2500}, {1000, 5000}}, 5, '.',
       false, "", 333},
      {"blocks_of_one", kData + "/run_repeated_xy.txt", {{1, 2}, {5, 50}}, 1, '.', false, "", 1},
  };
  for (const Case& c : cases) ExpectCompanionBytes(c);
}

TEST(SweepEngine, EndsAtAnUndefinedPointUnlessTold) {
  RunSettings read;
  read.pointFilePath = kData + "/run_equal_nte_after_five_points.txt";
  read.columns = {0, 1, 2, 3, 4, 5};
  const SweepSurvey survey = ReadSweepSurvey(read);
  SweepEngine::Settings settings;
  settings.minCount = 1;
  settings.pairs = {{1, 2}};
  SweepEngine engine(survey.points, settings);
  ResultLines lines(1);
  const auto failure = engine.Run(lines, [](std::size_t) { return true; });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->pair, 0u);
  EXPECT_TRUE(lines.done.empty());
  // The companion stops at the same point: its result holds the lines before it.
  const std::string scratch = (ScratchFolder() / "sweep_engine_undefined").string();
  const std::string result = scratch + ".dat";
  const ProgramRun run = RunProgram(TOVREL_CLI_PATH,
                                    "--quiet --inner 1 --outer 2 --min 1 " +
                                        Quoted(read.pointFilePath) + " " + Quoted(result),
                                    scratch);
  EXPECT_EQ(run.status, 1);
  const std::string bytes = ReadWholeFile(result);
  std::int64_t written = -1;
  for (const char c : bytes) written += c == '\n';
  EXPECT_EQ(failure->pointIndex, written);
}

TEST(SweepEngine, StopsWhenToldAfterABlock) {
  RunSettings read;
  read.pointFilePath = kData + "/../../examples/survey.txt";
  read.columns = {0, 1, 2, 3, 4, 5};
  const SweepSurvey survey = ReadSweepSurvey(read);
  SweepEngine::Settings settings;
  settings.pairs = {{1000, 5000}};
  settings.blockPoints = 500;
  SweepEngine engine(survey.points, settings);
  ResultLines lines(1);
  std::size_t calls = 0;
  EXPECT_FALSE(engine.Run(lines, [&](std::size_t) { return ++calls < 1; }).has_value());
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(lines.lines[0].size(), 170u * 500);
  EXPECT_TRUE(lines.done.empty());
}

}  // namespace
