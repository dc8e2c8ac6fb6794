// The index engine against the per-line select: the same result file, byte for byte, the same
// calls of the host, in the same order, and the same error, with one worker and with several.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "density/density_run.h"
#include "density/estimate_sources.h"
#include "density/floating_point_error.h"
#include "density/run_settings.h"
#include "density/window_estimate.h"
#include "points/point_line.h"
#include "recording_host.h"
#include "results/result_file.h"
#include "store/point_table.h"
#include "store/sqlite_db.h"
#include "store/window_bounds.h"
#include "tests/comma_numeric_locale.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;

struct Engine {
  const char* name;
  RunOptions options;
};

// The first is the reference: each line into the table as it is read, then a select per line.
const Engine kEngines[] = {
    {"sqlite, file order", {DensityEngine::kSqlite, 1, {}, LoadOrder::kFile}},
    {"sqlite, key order", {DensityEngine::kSqlite, 1, {}, LoadOrder::kKey}},
    {"index, file order", {DensityEngine::kIndex, 1, {}, LoadOrder::kFile}},
    {"index, 1 worker", {DensityEngine::kIndex, 1, {}}},
    {"index, 3 workers", {DensityEngine::kIndex, 3, {}}},
    {"index, default workers", {DensityEngine::kIndex, 0, {}}},
    {"index, estimates in file order",
     {DensityEngine::kIndex, 3, {}, LoadOrder::kKey, nullptr, false, 1}},
    {"index, spatial blocks of 7 lines",
     {DensityEngine::kIndex, 3, {}, LoadOrder::kKey, nullptr, false, 7}},
    // The index scanned from the loaded table rather than made from pass 1's records.
    {"index, rows from the table", {DensityEngine::kIndex, 3, {}, LoadOrder::kFile}},
};

// What a run leaves: the host's calls, the result file and the error that ended it.
struct Outcome {
  std::vector<std::string> calls;
  std::string bytes;
  std::string error;  // empty when the run ended normally
  // "line 302, point 900" for an error of a point's estimate (PointEstimateError)
  std::string errorAt;
};

struct Scenario {
  std::string pointFile;
  std::string inner = "1000";
  std::string outer = "5000";
  std::string minCount = "5";
  char separator = '.';
  int stopRound = 0;  // the round of message processing that brings Stop; 0 never
};

class EngineEquivalenceTest : public testing::Test {
 protected:
  Outcome Run(const Scenario& scenario, const RunOptions& options) {
    RecordingHost host;
    host.fields[Field::PointFile] = scenario.pointFile;
    const std::string resultFile =
        resultFile_.empty() ? (dir_ / "out_tovrel.dat").string() : resultFile_;
    host.fields[Field::ResultFile] = resultFile;
    host.fields[Field::InnerRadius] = scenario.inner;
    host.fields[Field::OuterRadius] = scenario.outer;
    host.fields[Field::MinCount] = scenario.minCount;
    host.separator = scenario.separator;
    host.stopWithProcessingRound = scenario.stopRound;
    fs::remove(dir_ / "out_tovrel.dat");
    SqliteDb db;
    Outcome outcome;
    try {
      RunDensity(host, db, options);
    } catch (const PointEstimateError& error) {
      outcome.error = error.what();
      outcome.errorAt = "line " + std::to_string(error.LineNumber()) + ", point " +
                        std::to_string(error.Record().point);
    } catch (const std::exception& error) {
      outcome.error = error.what();
    }
    EXPECT_FALSE(db.IsOpen());
    outcome.calls = host.calls;
    if (resultFile_.empty()) outcome.bytes = ReadBytes(dir_ / "out_tovrel.dat");
    return outcome;
  }

  // Runs every engine and compares each with the first; returns the first's outcome.
  Outcome ExpectSameOutcomes(const Scenario& scenario, bool skipUndefined = false) {
    const auto options = [skipUndefined](RunOptions engineOptions) {
      engineOptions.skipUndefined = skipUndefined;
      return engineOptions;
    };
    const Outcome reference = Run(scenario, options(kEngines[0].options));
    for (std::size_t i = 1; i < std::size(kEngines); ++i) {
      SCOPED_TRACE(kEngines[i].name);
      const Outcome outcome = Run(scenario, options(kEngines[i].options));
      EXPECT_EQ(outcome.error, reference.error);
      EXPECT_EQ(outcome.errorAt, reference.errorAt);
      EXPECT_EQ(outcome.calls, reference.calls);
      ExpectSameBytes(outcome.bytes, reference.bytes);
    }
    return reference;
  }

  // Writes a point file of the given lines under the heading "x y point nte faa pom".
  std::string WritePoints(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out << "x y point nte faa pom\n";
    for (const std::string& line : lines) out << line << '\n';
    return path.string();
  }

  std::string resultFile_;  // empty for out_tovrel.dat in the test's folder
  TestFolder testFolder_{"tovrel_engines"};
  const fs::path dir_ = testFolder_.Path();
};

std::size_t CountLines(const std::string& bytes) {
  std::size_t count = 0;
  for (const char c : bytes) count += c == '\n';
  return count;
}

TEST_F(EngineEquivalenceTest, ExistingFixtures) {
  const struct {
    std::string file;
    const char* inner;
    const char* outer;
    const char* minCount;
    char separator;
  } cases[] = {
      {kData + "/run_worked_example.txt", "1", "2", "1", '.'},
      {kData + "/run_worked_example.txt", "1", "2", "3", '.'},
      {kData + "/run_worked_example.txt", "0", "2", "0", '.'},
      {kData + "/run_twenty_five_points.txt", "1000", "5000", "5", '.'},
      {kData + "/run_repeated_xy.txt", "1000", "5000", "5", '.'},
      {kData + "/run_no_usable_line.txt", "1000", "5000", "5", '.'},
      {kData + "/run_equal_nte_after_five_points.txt", "1", "2", "1", '.'},
      {kData + "/run_worked_example_hash_separator.txt", "1", "2", "1", '#'},
      {kData + "/window_twelve_points.txt", "150", "300", "1", '.'},
      {kData + "/../../examples/survey.txt", "1000", "5000", "5", '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.inner + " " + c.outer + " " + c.minCount);
    ExpectSameOutcomes({c.file, c.inner, c.outer, c.minCount, c.separator});
  }
}

// A grid whose spacing divides both radii puts rows exactly on the window's edges and on both
// circles; two decimals off a non-round origin make the bounds' texts and their doubles differ.
std::vector<std::string> GridLines(double originX, double originY, double spacing, int side) {
  std::vector<std::string> lines;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-50, 50);
  char line[160];
  int point = 0;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      std::snprintf(line, sizeof line, "%.2f %.2f %d %.3f %.3f %.3f", originX + i * spacing,
                    originY + j * spacing, ++point, value(random) + 200, value(random),
                    value(random) / 10);
      lines.push_back(line);
    }
  }
  return lines;
}

TEST_F(EngineEquivalenceTest, GriddedSurveyOnWindowEdgesAndCircles) {
  const struct {
    double originX;
    double originY;
    double spacing;
    const char* inner;
    const char* outer;
  } cases[] = {
      {512345.67, 5412345.89, 250, "500", "1000"},
      {512345.67, 5412345.89, 250, "250", "750"},
      {-1234.56, 98765.43, 0.25, "0.5", "1.25"},
      {8190345.51, 418.68, 100.5, "201", "402"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.originX) + " spacing " + std::to_string(c.spacing));
    const std::string file =
        WritePoints("grid.txt", GridLines(c.originX, c.originY, c.spacing, 30));
    const Outcome outcome = ExpectSameOutcomes({file, c.inner, c.outer, "1"});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(CountLines(outcome.bytes), 901u);
  }
}

TEST_F(EngineEquivalenceTest, ValuesOfSixteenAndSeventeenDigits) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> offset(0, 3000);
  std::uniform_real_distribution<double> value(-1000, 1000);
  std::vector<std::string> lines;
  char line[200];
  for (int point = 1; point <= 400; ++point) {
    std::snprintf(line, sizeof line, "%.17g %.16g %d %.17g %.16g %.17g", 600000 + offset(random),
                  5400000 + offset(random), point, value(random), value(random),
                  value(random) * 1e-9);
    lines.push_back(line);
  }
  const Outcome outcome = ExpectSameOutcomes({WritePoints("digits.txt", lines), "300", "900", "2"});
  EXPECT_EQ(outcome.error, "");
}

// SQLite 3.40 reads the literals "8190845.510274" and "418.683211" one ulp above their correctly
// rounded values b. Each literal here is a window edge four times, as x + R, x - R, y + R and
// y - R, and rows at b and at the ulp above it lie exactly on those points' outer circles, so
// which of them a window holds is SQLite's value's decision alone.
TEST_F(EngineEquivalenceTest, OneUlpLiteralsAsWindowBounds) {
  std::vector<std::string> lines;
  std::vector<int> highEdgePoints;  // whose x + R or y + R is the literal
  std::vector<int> lowEdgePoints;
  char line[200];
  int point = 0;
  double across = 2e7;  // the other coordinate, far from every other group of points
  const auto add = [&](bool alongX, double along) {
    ++point;
    std::snprintf(line, sizeof line, "%.17g %.17g %d %.3f %.3f %.3f", alongX ? along : across,
                  alongX ? across : along, point, 200 + point * 0.37, point * 1.3, point * -0.11);
    lines.push_back(line);
  };
  const double radius = 1000;
  for (const double b : {8190845.510274, 418.683211}) {
    const double above = std::nextafter(b, HUGE_VAL);
    // The points nearest to `above` and `b` whose distance from them is at most R (computed
    // exactly); their bounds x + R and x - R still have the literal's text.
    double high = above - radius;
    while (static_cast<long double>(above) - high > radius) high = std::nextafter(high, HUGE_VAL);
    double low = b + radius;
    while (static_cast<long double>(low) - b > radius) low = std::nextafter(low, 0.0);
    ASSERT_EQ(BoundResolver::Make(high + radius).Text(), BoundResolver::Make(b).Text());
    ASSERT_EQ(BoundResolver::Make(low - radius).Text(), BoundResolver::Make(b).Text());
    for (const bool alongX : {true, false}) {
      add(alongX, high);
      highEdgePoints.push_back(point);
      add(alongX, high + 10);  // a row of its disk
      add(alongX, low);
      lowEdgePoints.push_back(point);
      add(alongX, low - 10);
      add(alongX, b);
      add(alongX, above);
      across += 1e7;
    }
  }
  const Outcome outcome =
      ExpectSameOutcomes({WritePoints("one_ulp.txt", lines), "500", "1000", "1"});
  EXPECT_EQ(outcome.error, "");
  if (sqlite3_libversion_number() == 3040001) {
    // The ring of a high-edge point holds both rows (the upper one at exactly R), that of a
    // low-edge point only the upper row: the window's edge is the ulp above b.
    std::vector<std::string> resultLines;
    std::istringstream bytes(outcome.bytes);
    for (std::string text; std::getline(bytes, text);) resultLines.push_back(text);
    const auto ringCount = [&](int p) {
      std::istringstream fields(resultLines.at(static_cast<std::size_t>(p)));  // after the header
      std::string last;
      for (std::string field; fields >> field;) last = field;
      return last;
    };
    for (const int p : highEdgePoints) EXPECT_EQ(ringCount(p), "2") << p;
    for (const int p : lowEdgePoints) EXPECT_EQ(ringCount(p), "1") << p;
  }
}

TEST_F(EngineEquivalenceTest, ManyRepeatedPairs) {
  std::mt19937_64 random(3);
  std::uniform_int_distribution<int> cell(0, 5);
  std::uniform_int_distribution<int> value(-9, 9);
  std::vector<std::string> lines;
  for (int point = 1; point <= 300; ++point) {
    lines.push_back(std::to_string(100 + 10 * cell(random)) + " " +
                    std::to_string(-40 + 10 * cell(random)) + " " + std::to_string(point) + " " +
                    std::to_string(value(random)) + ".5 " + std::to_string(value(random)) + " " +
                    std::to_string(value(random)));
  }
  ExpectSameOutcomes({WritePoints("repeated.txt", lines), "10", "30", "1"});
}

// The separator of the user's locale is the comma, and so is the C library's: nothing of the index
// may convert numbers by the C library's locale.
TEST_F(EngineEquivalenceTest, DecimalComma) {
  const CommaNumericLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma";
  std::vector<std::string> lines = GridLines(512345.67, 5412345.89, 250, 12);
  for (std::string& line : lines) {
    for (char& c : line) {
      if (c == '.') c = ',';
    }
  }
  lines.push_back("512345,67 5412345,89 999 0,00001 1,5e3 -2,5e-7");
  const std::string file = WritePoints("comma.txt", lines);
  ExpectSameOutcomes({file, "500", "1000,5", "1", ','});
  ExpectSameOutcomes({kData + "/run_worked_example_decimal_comma.txt", "1", "2", "1", ','});
}

// Each error of pass 2 in a long run, most after the workers have run far ahead: the lines before
// it, their calls, then the error.
TEST_F(EngineEquivalenceTest, ErrorsOfPassTwo) {
  const std::vector<std::string> grid = GridLines(512345.67, 5412345.89, 250, 20);
  const struct {
    const char* name;
    std::vector<std::string> extraLines;  // put in after the 300th line of the grid
    const char* outer;
    const char* minCount;
    const char* message;
    const char* at = nullptr;  // where the error arises, when it is the extra line's
  } cases[] = {
      {"an empty ring",
       {"1e7 1e7 900 1 1 1"},
       "1000",
       "0",
       "Invalid floating point operation",
       "line 302, point 900.000000"},
      {"a sum beyond a double",
       {"515345.70 5414345.80 900 1 1.7e308 1", "515345.71 5414345.80 901 1 1.7e308 1"},
       "1000",
       "1",
       "Floating point overflow"},
      {"a squared distance beyond a double",
       {"1e160 1e160 900 1 1 1"},
       "1e304",
       "1",
       "Floating point overflow"},
      {"x + R beyond a double",
       {"1.5e308 5414345.89 900 1 1 1"},
       "1e308",
       "1",
       "Floating point overflow",
       "line 302, point 900.000000"},
      {"y - R beyond a double",
       {"515345.67 -1.5e308 900 1 1 1"},
       "1e308",
       "1",
       "Floating point overflow",
       "line 302, point 900.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = grid;
    lines.insert(lines.begin() + 300, c.extraLines.begin(), c.extraLines.end());
    const Outcome outcome =
        ExpectSameOutcomes({WritePoints("error.txt", lines), "500", c.outer, c.minCount});
    EXPECT_EQ(outcome.error, c.message);
    EXPECT_FALSE(outcome.errorAt.empty());
    if (c.at != nullptr) {
      EXPECT_EQ(outcome.errorAt, c.at);
    }
  }
}

// The result file that a run skipping undefined points must write, made of the stopping run's
// pieces: for each usable line the estimate over the select of the loaded table, as the window's
// run makes it, and for a point whose estimate raises an arithmetic error the zeros with the counts
// of its zones. Those counts are the estimate's below an unreachable minimum, where it divides
// nothing; when even that raises (a sum or squared distance beyond a double), the counts are taken
// from `written`, the file under test, and only the zeros are checked.
std::string StoppingRunLinesWithUndefined(const std::string& pointFile, const char* inner,
                                          const char* outer, const char* minCount,
                                          const std::string& written, const fs::path& scratch) {
  RunSettings settings;
  settings.innerRadiusM = std::stod(inner);
  settings.outerRadiusM = std::stod(outer);
  settings.minCount = std::stoi(minCount);
  settings.columns = {0, 1, 2, 3, 4, 5};
  std::vector<PointRecord> records;
  std::ifstream in(pointFile);
  for (std::string line; std::getline(in, line);) {
    PointRecord record;
    if (ParsePointLine(line, '.', settings.columns, record)) records.push_back(record);
  }
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  for (const PointRecord& record : records) AddPoint(insert, record);
  FinishLoad(db, insert);

  std::istringstream writtenLines(written);
  std::string writtenLine;
  std::getline(writtenLines, writtenLine);  // the header
  std::optional<ResultFile> file = OpenResultFile(scratch.string());
  WriteResultHeader(*file);
  for (const PointRecord& record : records) {
    std::getline(writtenLines, writtenLine);
    DiskRingResult result;
    try {
      result = EstimateWithQuery(db, settings, record);
    } catch (const FloatingPointError&) {
      RunSettings counting = settings;
      counting.minCount = std::numeric_limits<std::int32_t>::max();
      try {
        const DiskRingResult counts = EstimateWithQuery(db, counting, record);
        result = DiskRingResult{};
        result.n = counts.n;
        result.N = counts.N;
      } catch (const FloatingPointError&) {
        std::istringstream fields(writtenLine);
        std::vector<std::string> values(std::istream_iterator<std::string>(fields), {});
        result = DiskRingResult{};
        if (values.size() == 15) {
          result.n = std::stoi(values[13]);
          result.N = std::stoi(values[14]);
        }
      }
    }
    WriteResultLine(*file, record, result);
  }
  CloseResultFile(*file);
  ClosePointTable(db);
  return ReadBytes(scratch);
}

// Told to skip them, a run writes a point whose estimate raises an arithmetic error as one below
// its minimum and goes on: the same bytes and calls with every engine, and every other line the
// one a stopping run writes. A flat patch (equal nte in disk and ring) in the middle of a grid, and
// each error of pass 2.
TEST_F(EngineEquivalenceTest, SkippingUndefinedPointsGoesOnWithTheStoppingRunsLines) {
  const std::vector<std::string> grid = GridLines(512345.67, 5412345.89, 250, 20);
  std::vector<std::string> flat = grid;
  std::vector<std::string> flatAndLevel = grid;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // A 4 x 4 patch of points 2 to 5 in rows 8 to 11 with one nte; faa - pom level or not.
    const std::size_t row = i / 20;
    const std::size_t column = i % 20;
    if (row < 8 || row > 11 || column < 2 || column > 5) continue;
    std::istringstream fields(grid[i]);
    std::string x, y, point, nte, faa, pom;
    fields >> x >> y >> point >> nte >> faa >> pom;
    flat[i] = x + " " + y + " " + point + " 200 " + faa + " " + pom;
    flatAndLevel[i] = x + " " + y + " " + point + " 200 5 1";
  }
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* outer;
    const char* minCount;
    int undefinedLines;   // at least
    const char* message;  // of the stopping run
  } cases[] = {
      {"a flat patch", flat, "300", "1", 4, "Floating point division by zero"},
      {"a flat and level patch", flatAndLevel, "300", "1", 4, "Invalid floating point operation"},
      {"an empty ring", {}, "1000", "0", 1, "Invalid floating point operation"},
      {"a sum beyond a double", {}, "1000", "1", 2, "Floating point overflow"},
      {"a squared distance beyond a double", {}, "1e304", "1", 1, "Floating point overflow"},
      {"x + R beyond a double", {}, "1e308", "1", 1, "Floating point overflow"},
  };
  const std::vector<std::vector<std::string>> extras = {
      {},
      {},
      {"1e7 1e7 900 1 1 1"},
      {"515345.70 5414345.80 900 1 1.7e308 1", "515345.71 5414345.80 901 1 1.7e308 1"},
      {"1e160 1e160 900 1 1 1"},
      {"1.5e308 5414345.89 900 1 1 1"}};
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].name);
    std::vector<std::string> lines = cases[c].lines.empty() ? grid : cases[c].lines;
    lines.insert(lines.begin() + 300, extras[c].begin(), extras[c].end());
    const std::string file = WritePoints("undefined.txt", lines);
    const Scenario scenario{file, "200", cases[c].outer, cases[c].minCount};
    const Outcome stopped = ExpectSameOutcomes(scenario);
    EXPECT_EQ(stopped.error, cases[c].message);
    const Outcome skipped = ExpectSameOutcomes(scenario, true);
    EXPECT_EQ(skipped.error, "");
    EXPECT_EQ(CountLines(skipped.bytes), lines.size() + 1);
    // The stopping run's lines are a beginning of the skipping run's.
    EXPECT_EQ(skipped.bytes.rfind(stopped.bytes, 0), 0u);
    ExpectSameBytes(skipped.bytes,
                    StoppingRunLinesWithUndefined(file, "200", cases[c].outer, cases[c].minCount,
                                                  skipped.bytes, dir_ / "stopping.dat"));
    const std::string zeros =
        "      0.000      0.000      0.000      0.000      0.000      0.000      0.000";
    std::size_t zeroLines = 0;
    for (std::size_t at = skipped.bytes.find(zeros); at != std::string::npos;
         at = skipped.bytes.find(zeros, at + 1)) {
      ++zeroLines;
    }
    EXPECT_GE(zeroLines, static_cast<std::size_t>(cases[c].undefinedLines));
  }
}

// The mend: x + R beyond the double range ends the run as the estimate's overflow does, with the
// lines before it kept, instead of an SQL error about a column "inf".
TEST_F(EngineEquivalenceTest, ABoundBeyondTheDoubleRangeIsAnOverflow) {
  const std::string file = WritePoints("overflow.txt", {"0 0 1 1 2 3", "1.5e308 0 2 1 2 3"});
  const Outcome outcome = ExpectSameOutcomes({file, "1", "1e308", "1"});
  EXPECT_EQ(outcome.error, "Floating point overflow");
  EXPECT_EQ(CountLines(outcome.bytes), 2u);  // the header and the first point's line
  const std::vector<std::string> tail = {"Line 1", "Process", "Enable Calc", "Enable Exit",
                                         "Disable Stop"};
  ASSERT_GE(outcome.calls.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(outcome.calls.end() - 5, outcome.calls.end()), tail);
}

TEST_F(EngineEquivalenceTest, StopAtAFewLines) {
  const std::string file = WritePoints("grid.txt", GridLines(512345.67, 5412345.89, 250, 30));
  for (const int round : {1, 2, 11, 12, 450, 901, 902}) {
    SCOPED_TRACE(round);
    const Outcome outcome = ExpectSameOutcomes({file, "500", "1000", "1", '.', round});
    // Round 1 comes before the first line, round r after line r - 1.
    EXPECT_EQ(CountLines(outcome.bytes), static_cast<std::size_t>(std::clamp(round, 2, 901)));
  }
}

// Pass 2 reads and parses lines some thousands ahead, in blocks, and the workers format result
// lines ahead of the one being written: a Stop, an estimate's error and a write error on a long
// survey, each near a block's edge or far into the file, leave the bytes and calls of the select.
TEST_F(EngineEquivalenceTest, StopsAndErrorsWhileLinesAreReadAhead) {
  const std::vector<std::string> grid = GridLines(512345.67, 5412345.89, 25, 95);  // 9025 lines
  const std::string file = WritePoints("long.txt", grid);
  for (const int round : {2, 4096, 4097, 4098, 8193, 9025, 9026}) {
    SCOPED_TRACE(round);
    const Outcome outcome = ExpectSameOutcomes({file, "20", "30", "1", '.', round});
    EXPECT_EQ(CountLines(outcome.bytes), static_cast<std::size_t>(std::clamp(round, 2, 9026)));
  }
  for (const std::size_t at : {4095, 4096, 8999}) {
    SCOPED_TRACE(at);
    std::vector<std::string> lines = grid;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "1e7 1e7 99999 1 1 1");
    const Outcome outcome = ExpectSameOutcomes({WritePoints("error.txt", lines), "20", "30", "0"});
    EXPECT_EQ(outcome.error, "Invalid floating point operation");
    EXPECT_EQ(CountLines(outcome.bytes), at + 1);
  }
  if (access("/dev/full", W_OK) == 0) {
    resultFile_ = "/dev/full";
    const Outcome outcome = ExpectSameOutcomes({file, "20", "30", "1"});
    EXPECT_EQ(outcome.error, "Error by writing file /dev/full: No space left on device");
  }
}

// The point file changes between the passes, as a FIFO makes it: pass 2 meets bytes that are not
// UTF-8 after many usable lines. The reading thread and the workers have gone ahead of the error;
// it still comes after the line before it and its calls.
TEST_F(EngineEquivalenceTest, AReaderErrorOfPassTwoComesAtItsLine) {
  const fs::path fifo = dir_ / "points.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A write that outlives its reader fails instead of ending the test.
  std::signal(SIGPIPE, SIG_IGN);
  const struct {
    int side;
    double spacing;
    const char* inner;
    const char* outer;
    double errorAt;  // where in the second content the bad bytes go, as a share of it
    std::size_t linesAtLeast;
  } cases[] = {
      {15, 250, "500", "1000", 0.5, 50},
      // Past the first blocks that pass 2 reads ahead.
      {95, 25, "20", "30", 0.75, 4097},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    std::string good = "x y point nte faa pom\n";
    for (const std::string& line : GridLines(512345.67, 5412345.89, c.spacing, c.side)) {
      good += line + "\n";
    }
    std::size_t split = static_cast<std::size_t>(static_cast<double>(good.size()) * c.errorAt);
    split = good.find('\n', split) + 1;
    const std::string bad = good.substr(0, split) + "\xff\xfe\n" + good.substr(split);

    const fs::path result = dir_ / "out_tovrel.dat";
    Outcome reference;
    for (const Engine& engine : kEngines) {
      SCOPED_TRACE(engine.name);
      std::jthread writer([&] {
        const std::string* const contents[] = {&good, &bad};
        for (const std::string* content : contents) {
          // The second content waits for pass 1's end, which the result file marks.
          while (content == &bad && !fs::exists(result)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          const int fd = ::open(fifo.c_str(), O_WRONLY);
          if (fd < 0) return;
          std::size_t done = 0;
          while (done < content->size()) {
            const ssize_t n = ::write(fd, content->data() + done, content->size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
          }
          ::close(fd);
        }
      });
      const Outcome outcome = Run({fifo.string(), c.inner, c.outer, "1"}, engine.options);
      writer.join();
      EXPECT_EQ(outcome.error,
                "No mapping for the Unicode character exists in the target multi-byte code page");
      if (&engine == &kEngines[0]) {
        reference = outcome;
        // The reader checks its input a block of bytes ahead, so lines just before the bad
        // bytes may be missing; none after them is there.
        EXPECT_GT(CountLines(outcome.bytes), c.linesAtLeast);
        EXPECT_LE(CountLines(outcome.bytes),
                  static_cast<std::size_t>(std::count(good.begin(), good.begin() + split, '\n')));
      } else {
        EXPECT_EQ(outcome.calls, reference.calls);
        ExpectSameBytes(outcome.bytes, reference.bytes);
      }
    }
  }
}

// An estimator whose resolver meets SQLite outside the margin at one point: from that line on the
// run asks the table, and the outcome is the select's.
class MarginBreakingEstimator : public PointEstimator {
 public:
  MarginBreakingEstimator(const PointIndex& index, const RunSettings& settings,
                          double breakingPoint)
      : estimator_(index, settings), breakingPoint_(breakingPoint) {}
  DiskRingResult Estimate(const PointRecord& point) override {
    if (point.point >= breakingPoint_) throw BoundMarginError("outside the margin");
    return estimator_.Estimate(point);
  }

 private:
  IndexEstimator estimator_;
  double breakingPoint_;
};

TEST_F(EngineEquivalenceTest, AMarginBrokenMidRunHandsTheRestToTheSelect) {
  const std::string file = WritePoints("grid.txt", GridLines(512345.67, 5412345.89, 250, 20));
  // Longer than the blocks that pass 2 reads ahead: the lines given back come before a block
  // still waiting in the reading thread.
  const std::string longFile = WritePoints("long.txt", GridLines(512345.67, 5412345.89, 25, 95));
  for (const Scenario& scenario :
       {Scenario{file, "500", "1000", "1"}, Scenario{file, "500", "1000", "1", '.', 350},
        Scenario{longFile, "20", "30", "1"}}) {
    const Outcome reference = Run(scenario, kEngines[0].options);
    for (const double breakingPoint : {1.0, 300.0, 4100.0}) {
      for (const auto& [workers, blockLines] : {std::pair<int, std::size_t>{1, kSpatialBlockLines},
                                               {3, kSpatialBlockLines}, {3, 1}, {3, 7}}) {
        SCOPED_TRACE(std::to_string(breakingPoint) + " " + std::to_string(workers) + " " +
                     std::to_string(blockLines));
        RunOptions options{DensityEngine::kIndex, workers, {}};
        options.spatialBlockLines = blockLines;
        options.makeEstimator = [breakingPoint](const PointIndex& index,
                                                const RunSettings& settings) {
          return std::make_unique<MarginBreakingEstimator>(index, settings, breakingPoint);
        };
        const Outcome outcome = Run(scenario, options);
        EXPECT_EQ(outcome.error, reference.error);
        EXPECT_EQ(outcome.errorAt, reference.errorAt);
        EXPECT_EQ(outcome.calls, reference.calls);
        ExpectSameBytes(outcome.bytes, reference.bytes);
      }
    }
  }
}

// Surveys whose index takes its rows from the records (a usual grid, a decimal comma with a
// subnormal) and surveys whose records do not show the table's rows, so the run loads the table: a
// key beyond 2^63 (from whose table the index is built all the same), a key of 2^53 and a value
// whose text overflows (whose tables refuse one). Each again with workers that cannot start, so
// that the table, loaded only then, answers from the first line.
TEST_F(EngineEquivalenceTest, RowsFromTheRecordsOrFromTheTable) {
  const std::vector<std::string> grid = GridLines(512345.67, 5412345.89, 250, 12);
  const struct {
    const char* name;
    std::string extraLine;  // put in after the 50th line of the grid
    char separator = '.';
  } cases[] = {
      {"a usual grid", ""},
      {"a key beyond 2^63", "1e19 5413345.89 900 1 2 3"},
      {"a key of 2^53", "513345.67 9007199254740992 900 1 2 3"},
      {"a value whose text overflows", "513345.67 5413345.89 900 1 1.7976931348623157e308 3"},
      {"a comma and a subnormal", "513345,67 5413345,89 900 1 4,9e-324 3", ','},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = grid;
    if (!c.extraLine.empty()) lines.insert(lines.begin() + 50, c.extraLine);
    if (c.separator == ',') {
      for (std::string& line : lines) std::replace(line.begin(), line.end(), '.', ',');
    }
    const Scenario scenario{WritePoints("table.txt", lines), "300", "1000", "1", c.separator};
    const Outcome reference = ExpectSameOutcomes(scenario);
    RunOptions options{DensityEngine::kIndex, 2, {}};
    options.makeEstimator = [](const PointIndex&,
                               const RunSettings&) -> std::unique_ptr<PointEstimator> {
      throw std::runtime_error("no worker");
    };
    const Outcome outcome = Run(scenario, options);
    EXPECT_EQ(outcome.error, reference.error);
    EXPECT_EQ(outcome.errorAt, reference.errorAt);
    EXPECT_EQ(outcome.calls, reference.calls);
    ExpectSameBytes(outcome.bytes, reference.bytes);
  }
}

// The index engine's blocks at their edges: a last block of one line, a survey of one line, runs of
// lines at one x and y (among them a run that a block boundary cuts, and a block of equal keys
// alone), lines at one x or one y only, and Stop and an error in a block's middle. Blocks of a few
// lines against the select.
TEST_F(EngineEquivalenceTest, SpatialBlocksAtTheirEdges) {
  std::vector<std::string> repeated;
  for (int point = 1; point <= 40; ++point) {
    // Runs of 9 lines at one x and y: blocks of 2, 3, 5 and 7 lines end inside them.
    const int run = (point - 1) / 9;
    const int x = 100 + 7 * (run % 3);
    const int y = 200 - 5 * run;
    repeated.push_back(std::to_string(point % 4 == 0 ? 103 : x) + " " +
                       std::to_string(point % 5 == 0 ? 196 : y) + " " + std::to_string(point) +
                       " " + std::to_string(point % 7) + ".25 " + std::to_string(point % 3) + " " +
                       std::to_string(point % 2));
  }
  std::vector<std::string> fifteen(repeated.begin(), repeated.begin() + 15);
  const std::string repeatedFile = WritePoints("repeated_runs.txt", repeated);
  const std::vector<Scenario> scenarios = {
      {repeatedFile, "5", "12", "1"},
      {repeatedFile, "5", "12", "1", '.', 12},  // Stop after 11 lines, inside a block
      {WritePoints("fifteen.txt", fifteen), "5", "12", "1"},
      {WritePoints("one.txt", {"100 200 1 1 2 3"}), "5", "12", "0"},
      // Equal means in the disk and ring: an error at the line in the middle of a block.
      {WritePoints("undefined.txt", {"0 0 1 1 1 1", "1 0 2 2 2 2", "0 1 3 2 2 2", "5 5 4 1 1 1",
                                     "5 5 5 9 9 9", "0 0 6 3 3 3", "2 2 7 4 4 4", "9 9 8 1 1 1"}),
       "0.5", "2", "0"},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.pointFile + " stop " + std::to_string(scenario.stopRound));
    for (const bool skipUndefined : {false, true}) {
      const Outcome reference = ExpectSameOutcomes(scenario, skipUndefined);
      for (const std::size_t blockLines : {2, 3, 5}) {
        SCOPED_TRACE(blockLines);
        RunOptions options{DensityEngine::kIndex, 2, {}};
        options.skipUndefined = skipUndefined;
        options.spatialBlockLines = blockLines;
        const Outcome outcome = Run(scenario, options);
        EXPECT_EQ(outcome.error, reference.error);
        EXPECT_EQ(outcome.errorAt, reference.errorAt);
        EXPECT_EQ(outcome.calls, reference.calls);
        ExpectSameBytes(outcome.bytes, reference.bytes);
      }
    }
  }
}

// The error of a point's estimate names the point's own line, counted over every line of the file
// (unusable ones between), whichever engine raises it: the select, the workers, or the select
// again after the workers have given their lines back.
TEST_F(EngineEquivalenceTest, AnEstimateErrorNamesItsLine) {
  std::vector<std::string> lines;
  for (const std::string& line : GridLines(512345.67, 5412345.89, 250, 20)) {
    lines.push_back(line);
    if (lines.size() % 7 == 0) lines.push_back(lines.size() % 2 == 0 ? "" : "# a comment");
    if (lines.size() == 330) lines.push_back("1e7 1e7 900 1 1 1");  // an empty ring
  }
  const auto extra = std::find(lines.begin(), lines.end(), "1e7 1e7 900 1 1 1");
  // After the heading, counted from 1.
  const std::string at = "line " + std::to_string(extra - lines.begin() + 2) + ", point 900.000000";
  const Scenario scenario{WritePoints("error.txt", lines), "500", "1000", "0"};
  EXPECT_EQ(ExpectSameOutcomes(scenario).errorAt, at);
  for (const double breakingPoint : {1.0, 250.0}) {
    for (const int workers : {1, 3}) {
      SCOPED_TRACE(std::to_string(breakingPoint) + " " + std::to_string(workers));
      RunOptions options{DensityEngine::kIndex, workers, {}};
      options.makeEstimator = [breakingPoint](const PointIndex& index,
                                              const RunSettings& settings) {
        return std::make_unique<MarginBreakingEstimator>(index, settings, breakingPoint);
      };
      const Outcome outcome = Run(scenario, options);
      EXPECT_EQ(outcome.error, "Invalid floating point operation");
      EXPECT_EQ(outcome.errorAt, at);
    }
  }
}

// The spatial order of a block: strips along its longer side (of x in a block taller than wide,
// of y in one wider than tall), from its least coordinate across them, then along a strip, the
// first line first among equals; a coordinate that is no number last.
TEST(SpatialOrder, StripsAlongTheLongerSideThenLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Taller than wide: x 10 to 25, y -4 to 35.
  std::vector<PointRecord> records = {
      {25, 5, 1, 0, 0, 0},   {10, 1, 2, 0, 0, 0},  {19.9, 3, 3, 0, 0, 0}, {10, 1, 4, 0, 0, 0},
      {10, nan, 5, 0, 0, 0}, {nan, 0, 6, 0, 0, 0}, {20, -4, 7, 0, 0, 0},  {12, 35, 8, 0, 0, 0},
  };
  std::vector<std::uint32_t> order;
  SpatialOrder(records, 10, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 2, 7, 4, 6, 0, 5}));
  // The same mirrored: wider than tall.
  for (PointRecord& record : records) std::swap(record.x, record.y);
  SpatialOrder(records, 10, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 2, 7, 4, 6, 0, 5}));
  SpatialOrder(std::vector<PointRecord>{records[0]}, 10, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0}));
}

// Lines whose pairs are equal for SQLite however they are written keep the first line's row, in
// whatever order the lines go into the table; pairs a double apart stay apart. The literal
// 205182.43310738333096373 converts to 205182.43310738335 (as strtod does); SQLite's own
// conversion of it would give 205182.43310738332, one double below, which is a key of its own.
// Unusable lines (text or empty coordinates) lie between.
TEST_F(EngineEquivalenceTest, RepeatedPairsWrittenDifferently) {
  const std::vector<std::string> lines = {
      "1 2 1 10 20 30",
      "1.0 2.0 2 11 21 31",
      "1e0 20e-1 3 12 22 32",
      "+1.000 0.2E1 4 13 23 33",
      "north 2 5 14 24 34",
      "0 -0 6 15 25 35",
      "-0.0 0.0 7 16 26 36",
      "\"\" 2 8 17 27 37",
      "1 \"\" 9 17 27 37",
      "205182.43310738333096373 7 10 18 28 38",
      "205182.43310738335 7 11 19 29 39",
      "205182.43310738332 7 12 20 30 40",
      "205182.433107383350000000001 7.000 13 21 31 41",
      "0.1 0.3 14 22 32 42",
      "0.10000000000000002 0.3 15 23 33 43",
      "0.1000000000000000055511151231257827 0.3 16 24 34 44",
      "9007199254740993 1 17 25 35 45",
      "9007199254740992 1 18 26 36 46",
      "9007199254740992.0 1 19 27 37 47",
  };
  for (const char* outer : {"0.5", "3", "300000"}) {
    SCOPED_TRACE(outer);
    const Outcome outcome =
        ExpectSameOutcomes({WritePoints("pairs.txt", lines), "0.2", outer, "1"});
    EXPECT_EQ(outcome.error, "");
  }
  // Reversed, the other line of each pair comes first.
  std::vector<std::string> reversed(lines.rbegin(), lines.rend());
  ExpectSameOutcomes({WritePoints("pairs.txt", reversed), "0.2", "300000", "1"});
}

// A narrow north-south traverse and a square survey of the same size: the traverse's windows hold
// few of the rows of their x strip, so the index merges its bands' rows into key order.
TEST_F(EngineEquivalenceTest, NarrowTraverseAndSquareSurvey) {
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::string> traverse;
  std::vector<std::string> square;
  char line[160];
  for (int point = 1; point <= 4000; ++point) {
    std::snprintf(line, sizeof line, "%.2f %.2f %d %.3f %.3f %.3f", 500000 + unit(random) * 60,
                  5400000 + (point + unit(random)) * 10, point, unit(random) * 100,
                  unit(random) * 100 - 50, unit(random));
    traverse.push_back(line);
    std::snprintf(line, sizeof line, "%.2f %.2f %d %.3f %.3f %.3f", 500000 + unit(random) * 1550,
                  5400000 + unit(random) * 1550, point, unit(random) * 100, unit(random) * 100 - 50,
                  unit(random));
    square.push_back(line);
  }
  for (const std::vector<std::string>* lines : {&traverse, &square}) {
    const Outcome outcome = ExpectSameOutcomes({WritePoints("shape.txt", *lines), "12", "30", "2"});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(CountLines(outcome.bytes), 4001u);
  }
}

// Random small surveys with random radii (negative, zero, inner beyond outer included) and
// minimums, coordinates of up to six decimals off random origins, some pairs repeated.
TEST_F(EngineEquivalenceTest, RandomSmallSurveys) {
  std::mt19937_64 random(2026);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    std::uniform_real_distribution<double> origin(-1e6, 1e7);
    std::uniform_real_distribution<double> unit(0, 1);
    const double x0 = origin(random);
    const double y0 = origin(random);
    const double extent = std::pow(10.0, std::uniform_int_distribution<int>(-2, 4)(random));
    const int decimals = std::uniform_int_distribution<int>(0, 6)(random);
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    std::vector<std::string> lines;
    char line[200];
    for (int point = 1; point <= count; ++point) {
      if (point > 1 && unit(random) < 0.1) {
        // The pair of an earlier line, with other values.
        std::string earlier =
            lines[std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random)];
        earlier = earlier.substr(0, earlier.find(' ', earlier.find(' ') + 1));
        std::snprintf(line, sizeof line, "%s %d %.4f 1.5 -2", earlier.c_str(), point,
                      unit(random) * 10);
      } else {
        std::snprintf(line, sizeof line, "%.*f %.*f %d %.6f %.5f %.3f", decimals,
                      x0 + unit(random) * extent, decimals, y0 + unit(random) * extent, point,
                      unit(random) * 10, unit(random) * 100 - 50, unit(random));
      }
      lines.push_back(line);
    }
    const double outer = extent * unit(random) * 1.2 - extent * 0.05;
    const double inner = outer * (unit(random) * 1.4 - 0.2);
    char innerText[64];
    char outerText[64];
    std::snprintf(innerText, sizeof innerText, "%.*f", decimals, inner);
    std::snprintf(outerText, sizeof outerText, "%.*f", decimals, outer);
    const std::string minCount = std::to_string(std::uniform_int_distribution<int>(-1, 4)(random));
    ExpectSameOutcomes({WritePoints("random.txt", lines), innerText, outerText, minCount});
    if (HasFailure()) break;
  }
}

}  // namespace
