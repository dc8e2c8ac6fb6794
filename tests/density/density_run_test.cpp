#include "density/density_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "density/floating_point_error.h"
#include "points/point_file_report.h"
#include "points/conversion_error.h"
#include "points/point_line_reader.h"
#include "recording_host.h"
#include "results/result_file.h"
#include "store/sqlite_db.h"
#include "tests/failing_read/failing_read.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;

// The header and the line of point 17 of the worked example (inner 1, outer 2, minimum 1).
const std::string kHeader =
    "        x[m]         y[m]      point  nte[mGal]  faa[mGal]        pom"
    "      p_nte      p_faa      p_pom      P_nte      P_faa      P_pom          d          n      "
    "    N";
const std::string kPoint17Line =
    "       0.000        0.000         17      1.000     10.000      2.000      2.000     12.000"
    "      2.000      6.000     23.000      3.500      2.375          2          2";

// The lines of a result file without their CR LF; a last line without CR LF is kept as it is.
std::vector<std::string> ResultLines(const fs::path& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The calls of a run whose three checks and settings pass, up to the start of pass 2.
std::vector<std::string> StartCalls() {
  return {"FieldText PointFile",   "FieldText ResultFile", "FieldText InnerRadius",
          "FieldText OuterRadius", "ColumnIndex X",        "ColumnIndex Y",
          "ColumnIndex Point",     "ColumnIndex Nte",      "ColumnIndex Faa",
          "ColumnIndex Pom",       "FieldText MinCount",   "Disable Calc",
          "Disable Exit",          "Enable Stop"};
}

const std::vector<std::string> kIdleCalls = {"Enable Calc", "Enable Exit", "Disable Stop"};

class DensityRunTest : public testing::Test {
 protected:
  void SetUp() override { host_.fields[Field::ResultFile] = result_.string(); }

  void UsePointFile(const std::string& name) {
    host_.fields[Field::PointFile] = kData + "/" + name;
  }
  void UseWorkedExampleSettings() {
    host_.fields[Field::InnerRadius] = "1";
    host_.fields[Field::OuterRadius] = "2";
    host_.fields[Field::MinCount] = "1";
  }
  bool Ends(const std::vector<std::string>& tail) const {
    const auto& calls = host_.calls;
    return calls.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), calls.end() - static_cast<long>(tail.size()));
  }
  bool Called(const std::string& call) const {
    return std::find(host_.calls.begin(), host_.calls.end(), call) != host_.calls.end();
  }

  TestFolder testFolder_{"tovrel_density_run"};
  const fs::path dir_ = testFolder_.Path();
  const fs::path result_ = dir_ / "out_tovrel.dat";
  RecordingHost host_;
  SqliteDb db_;
};

TEST_F(DensityRunTest, ChecksTheFileFieldsInOrder) {
  const std::string kPointRequired = "Input file with points of calc is required field";
  const std::string kResultRequired = "Output file name is required field";
  const std::string kSame = "Input and output file name must not be the same";
  const struct {
    const char* pointFile;
    const char* resultFile;
    std::vector<std::string> calls;
  } cases[] = {
      {"", "", {"FieldText PointFile", "Message " + kPointRequired, "Focus PointFile"}},
      {"", "b.dat", {"FieldText PointFile", "Message " + kPointRequired, "Focus PointFile"}},
      {"a.txt",
       "",
       {"FieldText PointFile", "FieldText ResultFile", "Message " + kResultRequired,
        "Focus ResultFile"}},
      {"a.txt",
       "a.txt",
       {"FieldText PointFile", "FieldText ResultFile", "Message " + kSame, "Focus ResultFile"}},
      // The window's default texts: not empty, but equal.
      {" ",
       " ",
       {"FieldText PointFile", "FieldText ResultFile", "Message " + kSame, "Focus ResultFile"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.pointFile + "' / '" + c.resultFile + "'");
    RecordingHost host;
    host.fields[Field::PointFile] = c.pointFile;
    host.fields[Field::ResultFile] = c.resultFile;
    RunDensity(host, db_);
    EXPECT_EQ(host.calls, c.calls);
  }
}

// Opening the result file empties it, so a result path that names the point file in another way
// would destroy the points before pass 2 reads them.
TEST_F(DensityRunTest, RefusesAResultPathThatNamesThePointFileAnotherWay) {
  const fs::path points = dir_ / "points.txt";
  fs::copy_file(kData + "/run_worked_example.txt", points);
  fs::create_symlink(points, dir_ / "symbolic.txt");
  fs::create_hard_link(points, dir_ / "hard.txt");
  const std::string original = ReadBytes(points);

  for (const std::string& resultPath :
       {(dir_ / "symbolic.txt").string(), (dir_ / "hard.txt").string(),
        (dir_ / "." / "points.txt").string()}) {
    SCOPED_TRACE(resultPath);
    RecordingHost host;
    host.fields[Field::PointFile] = points.string();
    host.fields[Field::ResultFile] = resultPath;
    RunDensity(host, db_);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"FieldText PointFile", "FieldText ResultFile",
                                        "Message Input and output file name must not be the same",
                                        "Focus ResultFile"}));
    EXPECT_EQ(ReadBytes(points), original);
  }
}

TEST_F(DensityRunTest, NamesThatDifferOnlyInCasePassTheChecks) {
  host_.fields[Field::PointFile] = (dir_ / "Points.txt").string();
  host_.fields[Field::ResultFile] = (dir_ / "points.txt").string();
  EXPECT_THROW(RunDensity(host_, db_), PointFileOpenError);
  EXPECT_TRUE(Called("Disable Calc"));
}

TEST_F(DensityRunTest, AConversionErrorLeavesTheButtonsUntouched) {
  const struct {
    const char* inner;
    const char* outer;
    const char* minCount;
    const char* message;
    const char* lastCall;  // the conversions after the failing one are not made
  } cases[] = {
      {"abc", "5000", "5", "'abc' is not a valid floating point value", "FieldText InnerRadius"},
      {"1000", "", "5", "'' is not a valid floating point value", "FieldText OuterRadius"},
      {"1000", "5000", "2.5", "'2.5' is not a valid integer value", "FieldText MinCount"},
      {"1000", "5000", "5 ", "'5 ' is not a valid integer value", "FieldText MinCount"},
      {"1,5", "x", "y", "'1,5' is not a valid floating point value", "FieldText InnerRadius"},
  };
  UsePointFile("run_worked_example.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RecordingHost host;
    host.fields = host_.fields;
    host.fields[Field::InnerRadius] = c.inner;
    host.fields[Field::OuterRadius] = c.outer;
    host.fields[Field::MinCount] = c.minCount;
    try {
      RunDensity(host, db_);
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), c.lastCall);
    EXPECT_FALSE(fs::exists(result_));
  }
}

// 25 usable lines: the whole order of the run, with the bar at 1 after the tenth line and 2 after
// the twentieth, where it stays.
TEST_F(DensityRunTest, RunsBothPassesInOrder) {
  UsePointFile("run_twenty_five_points.txt");
  RunDensity(host_, db_);

  std::vector<std::string> expected = StartCalls();
  for (const char* call : {"Max 3", "Position 0", "Process"}) expected.push_back(call);
  for (int line = 1; line <= 25; ++line) {
    expected.push_back("Line " + std::to_string(line));
    if (line % 10 == 0) expected.push_back("Position " + std::to_string(line / 10));
    expected.push_back("Process");
  }
  expected.insert(expected.end(), kIdleCalls.begin(), kIdleCalls.end());
  EXPECT_EQ(host_.calls, expected);
  EXPECT_EQ(host_.position, 2);

  const std::vector<std::string> lines = ResultLines(result_);
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_FALSE(db_.IsOpen());
}

TEST_F(DensityRunTest, WritesTheEstimateOfEveryPointOverAnExistingResultFile) {
  std::ofstream(result_) << "an earlier result\n";
  UsePointFile("run_worked_example.txt");
  UseWorkedExampleSettings();
  RunDensity(host_, db_);

  const std::vector<std::string> lines = ResultLines(result_);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1], kPoint17Line);
  EXPECT_EQ(ReadBytes(result_).substr(ReadBytes(result_).size() - 2), "\r\n");
}

TEST_F(DensityRunTest, EndsTheLoadedAndWrittenCountsWithTheFile) {
  const struct {
    const char* file;
    int column;  // -1 takes away the choice of nte
    const char* max;
    std::size_t resultLines;
  } cases[] = {
      // Both lines count as loaded and each gets its result line.
      {"run_repeated_xy.txt", 3, "Max 1", 3},
      {"run_no_usable_line.txt", 3, "Max 0", 1},
      {"run_twenty_five_points.txt", -1, "Max 0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RecordingHost host;
    host.fields = host_.fields;
    host.fields[Field::PointFile] = kData + "/" + c.file;
    host.columns[3] = c.column;
    RunDensity(host, db_);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), c.max), host.calls.end());
    EXPECT_EQ(ResultLines(result_).size(), c.resultLines);
    EXPECT_EQ(host.Actions().back(), "Disable Stop");
  }
}

// Pass 1 hands the host what it could not use of the point file: every line counted from the
// header on, the first few reasons as the parse gives them, and the lines that would be points
// under the other decimal separator. The calls that the window sees do not change.
TEST_F(DensityRunTest, PassOneReportsTheUnusableLines) {
  struct ReportingHost : RecordingHost {
    std::vector<PointFileReport> reports;
    void PointLinesRead(const PointFileReport& report) override { reports.push_back(report); }
  };
  using Lines = std::vector<std::pair<std::int64_t, std::string>>;
  const struct {
    const char* file;
    char separator;
    std::int64_t usable;
    std::int64_t unusable;
    Lines first;
    char other;
    std::int64_t usableUnderOther;
    std::int64_t headings = 1;
  } cases[] = {
      {"run_no_usable_line.txt", '.', 0, 1, Lines{{2, "x '#' is not a number"}}, ',', 0},
      {"run_decimal_points_only.txt", '.', 3, 1, Lines{{3, "no fields"}}, ',', 0},
      {"run_decimal_points_only.txt", ',', 0, 4,
       Lines{{2, "x '0.5' is not a number"},
             {3, "no fields"},
             {4, "x '1.5' is not a number"},
             {5, "x '0.5' is not a number"}},
       '.', 3},
      {"run_worked_example.txt", ',', 1, 4,
       Lines{{3, "x '0.5' is not a number"},
             {4, "x '1.5' is not a number"},
             {5, "y '1.8' is not a number"},
             {6, "x '1.9' is not a number"}},
       '.', 4},
      {"run_twenty_five_points.txt", '.', 25, 0, Lines{}, ',', 0},
      // A first line with a number among its chosen fields is no heading but an unusable line.
      {"run_heading_with_a_number.txt", '.', 1, 1, Lines{{1, "x 'x' is not a number"}}, ',', 0, 0},
      // Before the first point, a short comment, a heading and a blank line are headings; a line
      // with a number is not, nor is anything after the first point.
      {"run_comment_then_heading.txt", '.', 3, 2,
       Lines{{4, "only 2 fields, six are needed"}, {7, "x '#' is not a number"}}, ',', 0, 3},
      // Under the comma, a line of decimal points before the first point holds no number but
      // would be a point under the full stop: no heading, it makes the hint.
      {"run_decimal_points_before_integers.txt", ',', 1, 1, Lines{{2, "x '0.5' is not a number"}},
       '.', 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.separator);
    ReportingHost host;
    host.fields = host_.fields;
    host.fields[Field::PointFile] = kData + "/" + c.file;
    host.separator = c.separator;
    RecordingHost silent;
    silent.fields = host.fields;
    silent.separator = c.separator;
    RunDensity(silent, db_);
    const std::string withoutReport = ReadBytes(result_);
    RunDensity(host, db_);
    EXPECT_EQ(host.calls, silent.calls);
    EXPECT_EQ(ReadBytes(result_), withoutReport);
    ASSERT_EQ(host.reports.size(), 1u);
    const PointFileReport& report = host.reports[0];
    EXPECT_EQ(report.usableLines, c.usable);
    EXPECT_EQ(report.unusableLines, c.unusable);
    EXPECT_EQ(report.headingLines, c.headings);
    Lines first;
    for (const auto& line : report.firstUnusable) first.emplace_back(line.line, line.reason);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(report.otherSeparator, c.other);
    EXPECT_EQ(report.usableUnderOtherSeparator, c.usableUnderOther);
  }
}

TEST_F(DensityRunTest, ARepeatedPairWritesEachLineWithItsOwnValues) {
  UsePointFile("run_repeated_xy.txt");
  RunDensity(host_, db_);
  const std::vector<std::string> lines = ResultLines(result_);
  ASSERT_EQ(lines.size(), 3u);
  // Own x, y, point, nte, faa, pom; the one row of the pair in the disk, the ring empty.
  EXPECT_EQ(lines[1].substr(0, 69),
            "      10.000       20.000          1      5.000     50.000      1.000");
  EXPECT_EQ(lines[2].substr(0, 69),
            "      10.000       20.000          2      9.000     90.000      3.000");
  EXPECT_EQ(lines[2].substr(146), "          1          0");
}

TEST_F(DensityRunTest, StopsAfterTheLineBeingHandled) {
  const struct {
    const char* name;
    bool stopBefore;  // Stop pressed before pass 2 (it waits for the first processing round)
    int stopRound;    // or handled with this round of message processing
    std::size_t resultLines;
    std::vector<std::string> tail;
  } cases[] = {
      {"before pass 2",
       true,
       0,
       2,
       {"Max 3", "Position 0", "Process", "Line 1", "Process", "SetStop false"}},
      {"during pass 2", false, 13, 13, {"Line 12", "Process", "SetStop false"}},
  };
  UsePointFile("run_twenty_five_points.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    host.fields = host_.fields;
    host.stopRequested = c.stopBefore;
    host.stopWithProcessingRound = c.stopRound;
    RunDensity(host, db_);

    std::vector<std::string> tail = c.tail;
    tail.insert(tail.end(), kIdleCalls.begin(), kIdleCalls.end());
    const std::vector<std::string> actions = host.Actions();
    ASSERT_GE(actions.size(), tail.size());
    EXPECT_EQ(
        std::vector<std::string>(actions.end() - static_cast<long>(tail.size()), actions.end()),
        tail);
    EXPECT_FALSE(host.stopRequested);
    const std::vector<std::string> lines = ResultLines(result_);
    EXPECT_EQ(lines.size(), c.resultLines);
    EXPECT_EQ(ReadBytes(result_).substr(ReadBytes(result_).size() - 2), "\r\n");
    EXPECT_FALSE(db_.IsOpen());
  }
}

TEST_F(DensityRunTest, AStopBeforeAFileWithoutUsableLinesWaitsForTheNextRun) {
  UsePointFile("run_no_usable_line.txt");
  host_.stopRequested = true;
  RunDensity(host_, db_);
  EXPECT_TRUE(host_.stopRequested);
  EXPECT_FALSE(Called("SetStop false"));
  EXPECT_EQ(ResultLines(result_), std::vector<std::string>{kHeader});
}

TEST_F(DensityRunTest, AMissingPointFileLeavesAnExistingResultFileAsItWas) {
  std::ofstream(result_) << "keep";
  host_.fields[Field::PointFile] = (dir_ / "missing.txt").string();
  try {
    RunDensity(host_, db_);
    ADD_FAILURE() << "no error";
  } catch (const PointFileOpenError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + (dir_ / "missing.txt").string() +
                                             "\". No such file or directory");
  }
  EXPECT_EQ(ReadBytes(result_), "keep");
  EXPECT_TRUE(Ends(kIdleCalls));
  EXPECT_FALSE(db_.IsOpen());
}

TEST_F(DensityRunTest, ANonUtf8PointFileEndsPassOneAndClosesThePointTable) {
  std::ofstream(result_) << "keep";
  UsePointFile("run_latin1_heading.txt");
  EXPECT_THROW(RunDensity(host_, db_), PointFileDecodingError);
  EXPECT_EQ(ReadBytes(result_), "keep");
  EXPECT_TRUE(Ends(kIdleCalls));
  EXPECT_FALSE(db_.IsOpen());
}

// The error leaves, the result file keeps its header and every line before the failing point,
// and the query that was open is released before the point table closes.
TEST_F(DensityRunTest, AnErrorInPassTwoKeepsTheLinesWrittenSoFar) {
  const struct {
    const char* file;
    char separator;
    const char* message;
    std::size_t resultLines;
  } cases[] = {
      {"run_equal_nte_after_five_points.txt", '.', "Floating point division by zero", 6},
      // A neighbour read back as "1.8" does not convert under '#': the query is open then.
      {"run_worked_example_hash_separator.txt", '#', "'1.8' is not a valid floating point value",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RecordingHost host;
    host.fields = host_.fields;
    host.fields[Field::PointFile] = kData + "/" + c.file;
    host.fields[Field::InnerRadius] = "1";
    host.fields[Field::OuterRadius] = "2";
    host.fields[Field::MinCount] = "1";
    host.separator = c.separator;
    try {
      RunDensity(host, db_);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    const std::vector<std::string> lines = ResultLines(result_);
    ASSERT_EQ(lines.size(), c.resultLines);
    EXPECT_EQ(lines[0], kHeader);
    if (lines.size() > 1) {
      EXPECT_EQ(lines[1], kPoint17Line);
    }
    EXPECT_EQ(host.Actions().back(), "Disable Stop");
    EXPECT_FALSE(db_.IsOpen());
  }
}

// A point file on a failing disk: a failed read in pass 1 leaves the result file as it was, one
// in pass 2 keeps the header and the lines of the points read before it, as any error of pass 2.
TEST_F(DensityRunTest, AFailingReadOfThePointFileEndsTheRunWithTheCause) {
  std::string points = "x y point nte faa pom\n";
  for (int i = 1; i <= 400; ++i) {
    // nte grows faster than linearly, so the ring's mean never equals the disk's.
    points += std::to_string(i) + " 0 " + std::to_string(i) + " " + std::to_string(i * i) + " " +
              std::to_string(i) + " 0\n";
  }
  const fs::path pointFile = dir_ / "points.txt";
  std::ofstream(pointFile, std::ios::binary) << points;
  const std::string firstBlock = points.substr(0, 4096);
  const auto linesInFirstBlock =
      static_cast<std::size_t>(std::count(firstBlock.begin(), firstBlock.end(), '\n')) - 1;
  const struct {
    int opening;  // 1 fails pass 1, 2 fails pass 2
    std::size_t resultLines;
  } cases[] = {{1, 0}, {2, 1 + linesInFirstBlock}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opening);
    std::ofstream(result_) << "keep";
    RecordingHost host;
    host.fields = host_.fields;
    host.fields[Field::PointFile] = pointFile.string();
    host.fields[Field::InnerRadius] = "1";
    host.fields[Field::OuterRadius] = "2";
    host.fields[Field::MinCount] = "1";
    FailReadsOf(pointFile.string(), 4096, c.opening, EIO);
    try {
      RunDensity(host, db_);
      ADD_FAILURE() << "no error";
    } catch (const PointFileReadError& error) {
      EXPECT_EQ(error.what(),
                "Cannot read file \"" + pointFile.string() + "\". " + std::strerror(EIO));
    }
    StopFailingReads();
    if (c.resultLines == 0) {
      EXPECT_EQ(ReadBytes(result_), "keep");
    } else {
      const std::vector<std::string> lines = ResultLines(result_);
      ASSERT_EQ(lines.size(), c.resultLines);
      EXPECT_EQ(lines[0], kHeader);
      // The last point of the first block, at x equal to its number.
      char x[16];
      std::snprintf(x, sizeof x, "%12.3f", static_cast<double>(linesInFirstBlock));
      EXPECT_EQ(lines.back().substr(0, 12), x);
    }
    EXPECT_EQ(host.Actions().back(), "Disable Stop");
    EXPECT_FALSE(db_.IsOpen());
  }
}

TEST_F(DensityRunTest, AResultFileThatCannotBeOpenedClosesTheWindow) {
  const std::string path = (dir_ / "missing folder" / "out.dat").string();
  host_.fields[Field::ResultFile] = path;
  UsePointFile("run_worked_example.txt");
  RunDensity(host_, db_);

  std::vector<std::string> tail = {"Message Error by opening file " + path, "CloseWindow"};
  tail.insert(tail.end(), kIdleCalls.begin(), kIdleCalls.end());
  EXPECT_TRUE(Ends(tail));
  // Pass 2 never began: the progress bar was not set up.
  EXPECT_TRUE(std::none_of(host_.calls.begin(), host_.calls.end(),
                           [](const std::string& call) { return call.starts_with("Max "); }));
  EXPECT_FALSE(fs::exists(path));
  // The point table is left to the window's end.
  EXPECT_TRUE(db_.IsOpen());
}

TEST_F(DensityRunTest, AFailedCloseOfTheResultFileIsAnErrorOfTheRun) {
  host_.fields[Field::ResultFile] = "/dev/full";
  UsePointFile("run_worked_example.txt");
  try {
    RunDensity(host_, db_);
    ADD_FAILURE() << "no error";
  } catch (const ResultFileWriteError& error) {
    EXPECT_STREQ(error.what(), "Error by writing file /dev/full: No space left on device");
  }
  EXPECT_TRUE(Ends(kIdleCalls));
  EXPECT_FALSE(db_.IsOpen());
}

}  // namespace
