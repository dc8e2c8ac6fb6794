// The companion as a user runs it: a child process of the built program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../density/recording_host.h"
#include "cli/cli_host.h"
#include "density/density_run.h"
#include "results/result_file.h"
#include "results/result_file_reader.h"
#include "store/sqlite_db.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;
const std::string kSurvey = kData + "/../../examples/survey.txt";

class CompanionTest : public testing::Test {
 protected:
  void TearDown() override {
    // A child left behind by a failed assertion would wait on its pipe for ever.
    for (const pid_t pid : running_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Starts the companion with its output and error going to files of the test folder.
  pid_t Start(const std::vector<std::string>& arguments) {
    const pid_t pid =
        StartChild({TOVREL_CLI_PATH, arguments, dir_ / "stdout", dir_ / "stderr", {}});
    EXPECT_GT(pid, 0) << "the companion did not start";
    if (pid > 0) running_.push_back(pid);
    return pid;
  }

  int Wait(pid_t pid) {
    const int status = WaitChild(pid);
    if (status >= 0) running_.erase(std::find(running_.begin(), running_.end(), pid));
    return status;
  }

  int Run(const std::vector<std::string>& arguments) { return Wait(Start(arguments)); }

  // Opens the named pipe `pipe` for writing once the child `pid` has opened it for reading; -1
  // when the child ends first or a minute passes.
  int OpenPipeForWriting(const fs::path& pipe, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = -1;
    while ((fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return -1;
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        running_.clear();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fcntl(fd, F_SETFL, 0);
    return fd;
  }

  // The exit status of the child, or -1 when it is still running after a minute (TearDown ends it).
  int WaitAtMost(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        running_.erase(std::find(running_.begin(), running_.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

  // Waits until `path` exists, at most a minute; whether it does.
  static bool AwaitFile(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return fs::exists(path);
  }

  std::string Out() const { return ReadBytes(dir_ / "stdout"); }
  std::string Err() const { return ReadBytes(dir_ / "stderr"); }

  // The same run through the recording host, the window's way.
  std::string RunThroughHost(const std::string& pointFile, const std::string& inner,
                             const std::string& outer, const std::string& minCount,
                             char separator) {
    RecordingHost host;
    const fs::path result = dir_ / "host_tovrel.dat";
    host.fields[Field::PointFile] = pointFile;
    host.fields[Field::ResultFile] = result.string();
    host.fields[Field::InnerRadius] = inner;
    host.fields[Field::OuterRadius] = outer;
    host.fields[Field::MinCount] = minCount;
    host.separator = separator;
    SqliteDb db;
    RunDensity(host, db);
    return ReadBytes(result);
  }

  TestFolder testFolder_{"tovrel_cli"};
  const fs::path dir_ = testFolder_.Path();
  std::vector<pid_t> running_;
};

TEST_F(CompanionTest, WritesTheSameResultFileAsTheWindow) {
  const std::string points = kData + "/run_worked_example.txt";
  const fs::path result = dir_ / "out_tovrel.dat";
  ASSERT_EQ(Run({points, result.string(), "--inner", "1", "--outer", "2", "--min", "1",
                 "--decimal-separator", "."}),
            0)
      << Err();
  ExpectSameBytes(ReadBytes(result), RunThroughHost(points, "1", "2", "1", '.'));
  EXPECT_EQ(
      Out().rfind("5 points written to " + result.string() + ", 5 passed their minimum; d: ", 0),
      0u)
      << Out();
  // Its first line is a heading, which is no unusable line worth a word.
  EXPECT_EQ(Err(), "");
}

// The summary ends with the survey-wide figures: the Parasnis density and the station spacing, and
// where fewer than half of the points passed, the hint to the sweep.
TEST_F(CompanionTest, SummarySaysWhatTheWholeSurveySays) {
  const fs::path result = dir_ / "survey_tovrel.dat";
  const struct { const char* inner; bool fewerThanHalf; } cases[] = {{"1000", false}, {"300", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    ASSERT_EQ(Run({kSurvey, result.string(), "--inner", c.inner, "--quiet"}), 0) << Err();
    EXPECT_NE(Out().find("; Parasnis, whole survey: 2.458 (95 % interval 2.444 to 2.472 if the "
                         "residuals were independent) from 2000 points; station spacing 314 m"),
              std::string::npos)
        << Out();
    EXPECT_EQ(Out().find("; fewer than half of the points passed their minimum: "
                         "tovrel-density-sweep") != std::string::npos,
              c.fewerThanHalf)
        << Out();
  }
}

TEST_F(CompanionTest, ReadsADecimalCommaFileUnderTheCommaSeparator) {
  const fs::path result = dir_ / "comma_tovrel.dat";
  ASSERT_EQ(Run({kData + "/run_worked_example_decimal_comma.txt", result.string(), "--inner", "1",
                 "--outer", "2,0", "--min", "1", "--decimal-separator", ","}),
            0)
      << Err();
  // The result file always writes '.', so it is the file of the same points written with '.'.
  ExpectSameBytes(ReadBytes(result),
                  RunThroughHost(kData + "/run_worked_example.txt", "1", "2", "1", '.'));
}

// After a run, one line says which lines of the point file were not used and why; a run that used
// none ends with status 1, with a hint when the other decimal separator would have read them. The
// result file is the run's as ever: its header alone.
TEST_F(CompanionTest, SaysWhichPointLinesWereNotUsable) {
  const fs::path result = dir_ / "out_tovrel.dat";
  const std::string noUsable = kData + "/run_no_usable_line.txt";
  const std::string decimalPoints = kData + "/run_decimal_points_only.txt";
  const std::string many = (dir_ / "many.txt").string();
  // After the first point: lines before it without a number would be headings.
  std::ofstream(many) << "x y point nte faa pom\n0 0 1 1 10 2\nA\nB\nC\nD\nE\nF\n";
  const std::string kProgram = "tovrel-density-cli: ";
  const struct {
    std::string points;
    std::string separator;  // --decimal-separator, or the locale's LC_ALL when it starts with "L"
    int status;
    std::string err;
  } cases[] = {
      {noUsable, ".", 1,
       kProgram + "1 line of the point file was not usable: line 2: x '#' is not a number\n" +
           kProgram + "no usable point line in " + noUsable + "\n"},
      {noUsable, ",", 1,
       kProgram + "1 line of the point file was not usable: line 2: x '#' is not a number\n" +
           kProgram + "no usable point line in " + noUsable + "\n"},
      {decimalPoints, ",", 1,
       kProgram +
           "4 lines of the point file were not usable: line 2: x '0.5' is not a number; line 3: no fields; line 4: x '1.5' is not a "
           "number; line 5: x '0.5' is not a number\n" +
           kProgram + "no usable point line in " + decimalPoints +
           "; 3 lines would read with '.' as the decimal separator (--decimal-separator .)\n"},
      {decimalPoints, "Lde_DE.UTF-8", 1,
       kProgram +
           "4 lines of the point file were not usable: line 2: x '0.5' is not a number; line 3: no fields; line 4: x '1.5' is not a "
           "number; line 5: x '0.5' is not a number\n" +
           kProgram + "no usable point line in " + decimalPoints +
           "; 3 lines would read with '.' as the decimal separator (--decimal-separator .)\n"},
      {decimalPoints, ".", 0,
       kProgram + "1 line of the point file was not usable: line 3: no fields\n"},
      {many, ".", 0,
       kProgram + "6 lines of the point file were not usable: line 3: only 1 field, six are "
                  "needed; line 4: only 1 field, six are needed; line 5: only 1 field, six are "
                  "needed; line 6: only 1 field, six are needed; line 7: only 1 field, six are "
                  "needed; and 1 more\n"},
      // A comment and a heading before the first point are no unusable lines.
      {kData + "/run_comment_then_heading.txt", ".", 0,
       kProgram + "2 lines of the point file were not usable: line 4: only 2 fields, six are "
                  "needed; line 7: x '#' is not a number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points + " " + c.separator);
    std::vector<std::string> arguments{c.points, result.string()};
    if (c.separator[0] == 'L') {
      if (std::setlocale(LC_NUMERIC, c.separator.c_str() + 1) == nullptr) {
        std::setlocale(LC_NUMERIC, "C");
        continue;  // the comma locale is not installed here
      }
      std::setlocale(LC_NUMERIC, "C");
      setenv("LC_ALL", c.separator.c_str() + 1, 1);
    } else {
      arguments.insert(arguments.end(), {"--decimal-separator", c.separator});
    }
    const int status = Run(arguments);
    unsetenv("LC_ALL");
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Err(), c.err);
    EXPECT_EQ(Out().empty(), c.status != 0) << Out();
    if (c.status != 0) {
      EXPECT_EQ(fs::file_size(result), 170u);
    }
  }
}

// A flat spot (disk and ring of points 30 and 31 with one nte): by default the run ends there as
// the window's run does, and the message names the point and its line; with --undefined skip both
// engines write those points with zeros and their counts, go on, count them in the summary and mark
// them in the CSV.
TEST_F(CompanionTest, UndefinedPointsStopOrAreSkipped) {
  const std::string points = kData + "/run_equal_nte_after_five_points.txt";
  const std::vector<std::string> settings{
      "--inner", "1", "--outer", "2", "--min", "1", "--decimal-separator", "."};
  const fs::path stopped = dir_ / "stopped_tovrel.dat";
  std::vector<std::string> arguments{points, stopped.string()};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  EXPECT_EQ(Run(arguments), 1);
  EXPECT_EQ(Err(),
            "tovrel-density-cli: point 30 (line 7): Floating point division by zero; --undefined "
            "skip writes such points as undefined and goes on\n");
  EXPECT_EQ(Out(), "");
  std::string stoppedRun;
  try {
    RunThroughHost(points, "1", "2", "1", '.');
    ADD_FAILURE() << "the window's run did not end with the error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Floating point division by zero");
    stoppedRun = ReadBytes(dir_ / "host_tovrel.dat");
  }
  ExpectSameBytes(ReadBytes(stopped), stoppedRun);

  const std::string zeros =
      "      0.000      0.000      0.000      0.000      0.000      0.000      0.000          1"
      "          1\r\n";
  std::string skippedBytes;
  for (const std::string engine : {"sqlite", "index"}) {
    SCOPED_TRACE(engine);
    const fs::path result = dir_ / (engine + "_tovrel.dat");
    const fs::path csv = dir_ / (engine + ".csv");
    arguments = {points,     result.string(), "--undefined", "skip",
                 "--engine", engine,          "--csv",       csv.string()};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    ASSERT_EQ(Run(arguments), 0) << Err();
    const std::string bytes = ReadBytes(result);
    if (skippedBytes.empty()) skippedBytes = bytes;
    ExpectSameBytes(bytes, skippedBytes);
    EXPECT_EQ(bytes.substr(0, stoppedRun.size()), stoppedRun);
    EXPECT_EQ(bytes.substr(stoppedRun.size()),
              "     100.000        0.000         30      1.000      5.000      0.000" + zeros +
                  "     101.500        0.000         31      1.000      9.000      0.000" + zeros);
    EXPECT_EQ(Out().rfind("7 points written to " + result.string() +
                              ", 5 passed their minimum, 2 undefined; d: ",
                          0),
              0u)
        << Out();
    const std::string rows = ReadBytes(csv);
    EXPECT_NE(rows.find("\r\n17,0,0,1,10,2,2,12,2,6,23,3.5,2.375,2,2,1,0.09882117688026186,ok\r\n"),
              std::string::npos)
        << rows;
    EXPECT_NE(
        rows.find("\r\n30,100,0,1,5,0,,,,,,,,1,1,0,,undefined\r\n31,101.5,0,1,9,0,,,,,,,,1,1,0,,"
                  "undefined\r\n"),
        std::string::npos)
        << rows;
  }
}

// A flat patch (tests/data/run_flat_patch.txt): points 5 and 7 see nte 0.21 in every row of disk
// and ring, so their d of -5.5e15 is a quotient of rounding. They keep d and status ok but get no
// se(d) (it was 0), so the trust rule leaves them out and the summary follows the one point whose
// d means something, where it said "weighted median -5524415542907776.000" and "se(d): median
// 0.000".
TEST_F(CompanionTest, AFlatPatchHasNoSeAndLeavesTheSummaryAlone) {
  const std::string points = kData + "/run_flat_patch.txt";
  for (const std::string engine : {"sqlite", "index"}) {
    SCOPED_TRACE(engine);
    const fs::path result = dir_ / (engine + "_tovrel.dat");
    const fs::path csv = dir_ / (engine + ".csv");
    ASSERT_EQ(Run({points, result.string(), "--inner", "1", "--outer", "2", "--min", "2",
                   "--decimal-separator", ".", "--undefined", "skip", "--engine", engine, "--csv",
                   csv.string()}),
              0)
        << Err();
    EXPECT_EQ(Out(), "12 points written to " + result.string() +
                         ", 3 passed their minimum, 1 undefined; d: median 17.525, quartiles "
                         "17.525 and 17.525, MAD 0.000, weighted median 17.525 (from 1 point with "
                         "se(d) at most 0.563, 2 x its median); se(d): median 0.282; 1 of the "
                         "trusted d (100.0 %) outside the rock range 1.5 to 3.4 g/cm3: the local "
                         "densities are unreliable here, because a density no rock has says that "
                         "the anomaly itself follows the relief (a dense body under the high "
                         "ground, a regional field not removed, or terrain missing from nte), or "
                         "the windows hold too few stations for the noise; Parasnis, "
                         "whole survey: 17.576 (95 % interval 17.486 to 17.667 if the residuals "
                         "were independent) from 12 points; station spacing 1 m; fewer than half "
                         "of the points passed their minimum: tovrel-density-sweep shows how many "
                         "pass and what d is at other radii\n");
    const std::string rows = ReadBytes(csv);
    for (const char* row :
         {"\r\n5,0,0,0.21,10,0,0.21,10.633333333333333,0,0.21000000000000002,10.48,0,"
          "-5524415542907776,3,5,1,,ok\r\n",
          "\r\n7,0,0.5,0.21,10.9,0,0.21,10.633333333333333,0,0.21000000000000002,10.48,0,"
          "-5524415542907776,3,5,1,,ok\r\n"}) {
      EXPECT_NE(rows.find(row), std::string::npos) << row << rows;
    }
  }
}

// --stations puts each point's station name after its number in the CSV, quoted where RFC 4180
// asks and on one line; a point the map lacks has an empty name; blanks around a point number are
// not part of it. A bad map, a row of more or fewer fields than its header among them, ends the
// run before it begins.
TEST_F(CompanionTest, StationsNameThePointsOfTheCsv) {
  const std::string points = kData + "/run_worked_example.txt";
  const fs::path map = dir_ / "stations.csv";
  std::ofstream(map, std::ios::binary)
      << "point,station,longitude,latitude\r\n17,GS0117,22.5,-28.1\r\n"
         "18,\"Kuruman, \"\"north\"\"\",22.6,-28.2\r\n\"19\",\"two\nlines\",1,2\r\n 20\t,Hill,3,4\r\n";
  const fs::path result = dir_ / "out_tovrel.dat";
  const fs::path csv = dir_ / "out.csv";
  ASSERT_EQ(Run({points, result.string(), "--inner", "1", "--outer", "2", "--min", "1", "--csv",
                 csv.string(), "--stations", map.string()}),
            0)
      << Err();
  const std::string all = ReadBytes(csv);
  EXPECT_EQ(all.rfind("point,station,x,y,nte,faa,pom,", 0), 0u) << all;
  for (const char* row :
       {"\r\n17,GS0117,0,0,1,10,2,", "\r\n18,\"Kuruman, \"\"north\"\"\",0.5,0,3,14,2,",
        "\r\n19,two lines,1.5,0,5,20,3,", "\r\n20,Hill,0,1.8,7,26,4,", "\r\n21,,1.9,1.9,"}) {
    EXPECT_NE(all.find(row), std::string::npos) << row << " in " << all;
  }
  // The CSV with station names reads back.
  EXPECT_EQ(ReadResultFile(csv.string()).records.size(), 5u);

  const struct {
    std::string map;
    std::string message;
  } bad[] = {
      {"point,name\n1,a\n", map.string() + ": no column 'station' in the header row of the "
                                           "station map"},
      {"point,station\n1,a\n2,b\n1,c\n",
       map.string() + ", line 4: point 1 comes twice (first on line 2)"},
      {"point,station\nGS0117,a\n", map.string() + ", line 2: point 'GS0117' is not an integer"},
      {"point,station\n1.5,a\n", map.string() + ", line 2: point '1.5' is not an integer"},
      {"point,station\n1,\"a\n", map.string() + ", line 2: a quoted field is not closed"},
      {"point,station\n+-5,a\n", map.string() + ", line 2: point '+-5' is not an integer"},
      {"point,station\n5,a,b\n", map.string() + ", line 2: 3 fields where the header has 2"},
      {"point,station,lon\n5,a\n", map.string() + ", line 2: 2 fields where the header has 3"},
      {"point,station,lon,lat\n5,Kuruman,22,5,-28,1\n",
       map.string() + ", line 2: 6 fields where the header has 4"},
      {"point,station\n5 0,a\n", map.string() + ", line 2: point '5 0' is not an integer"},
      {"point,station\n1,\"a\"b\n",
       map.string() + ", line 2: text after the closing quote of field 2"},
      {"point,station\n1,a\r2,b\r1,c\r", map.string() + ", line 4: point 1 comes twice (first on "
                                                           "line 2)"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.map);
    std::ofstream(map, std::ios::binary) << c.map;
    fs::remove(result);
    EXPECT_EQ(Run({points, result.string(), "--csv", csv.string(), "--stations", map.string()}), 1);
    EXPECT_EQ(Err(), "tovrel-density-cli: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(result));
  }
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(Run({points, result.string(), "--csv", csv.string(), "--stations",
                 (dir_ / "missing.csv").string()}),
            1);
  unsetenv("LC_ALL");
  EXPECT_EQ(Err(), "tovrel-density-cli: Error by opening file " + (dir_ / "missing.csv").string() +
                       ": No such file or directory\n");
  EXPECT_EQ(Run({points, result.string(), "--stations", map.string()}), 2);
}

TEST_F(CompanionTest, ReportsTheRunsMessagesWithStatusOne) {
  const std::string missing = (dir_ / "missing.txt").string();
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{missing, (dir_ / "out.dat").string()},
       "tovrel-density-cli: Cannot open file \"" + missing + "\". No such file or directory\n"},
      {{"same.txt", "same.txt"},
       "tovrel-density-cli: Input and output file name must not be the same\n"},
      {{"", "out.dat"}, "tovrel-density-cli: Input file with points of calc is required field\n"},
      {{kData + "/run_worked_example.txt", (dir_ / "out.dat").string(), "--min", "2.5"},
       "tovrel-density-cli: '2.5' is not a valid integer value\n"},
      {{kData + "/run_worked_example.txt", (dir_ / "no folder" / "out.dat").string()},
       "tovrel-density-cli: Error by opening file " + (dir_ / "no folder" / "out.dat").string() +
           ": No such file or directory\n"},
      {{kData + "/run_worked_example.txt", (dir_ / "out.dat").string(), "--csv",
        (dir_ / "no folder" / "out.csv").string()},
       "tovrel-density-cli: Error by opening file " + (dir_ / "no folder" / "out.csv").string() +
           ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The C library's texts follow the user's locale; these are the English ones.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Run(c.arguments), 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(Err(), c.message);
    EXPECT_EQ(Out(), "");
    // Nothing is written where the run could not start: no result file of a header alone for a
    // CSV that cannot be made.
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
  }
}

TEST_F(CompanionTest, AnswersUsageHelpAndVersion) {
  EXPECT_EQ(Run({"only-one.txt"}), 2);
  EXPECT_EQ(Err().rfind("tovrel-density-cli: POINT_FILE and RESULT_FILE are required\nUsage: ", 0),
            0u)
      << Err();
  EXPECT_EQ(Run({"a", "b", "--columns", "AB"}), 2);
  EXPECT_EQ(Run({"a", "b", "--decimal-separator", "#"}), 2);
  EXPECT_EQ(Err().rfind("tovrel-density-cli: --decimal-separator takes '.' or ',', not '#'", 0), 0u)
      << Err();
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(Out().find("--decimal-separator C"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(Out(), "tovrel-density-cli " TOVREL_VERSION "\n");
}

// The CSV adds a file and changes nothing of the result file; its rows follow the result lines.
TEST_F(CompanionTest, CsvLeavesTheResultFileAsItIs) {
  const struct {
    std::string points;
    std::vector<std::string> settings;
  } cases[] = {
      {kSurvey, {}},
      {kData + "/run_twenty_five_points.txt", {"--inner", "1", "--outer", "2", "--min", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    const fs::path plain = dir_ / "plain_tovrel.dat";
    const fs::path beside = dir_ / "beside_tovrel.dat";
    const fs::path csv = dir_ / "beside.csv";
    std::vector<std::string> arguments{c.points, plain.string()};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    ASSERT_EQ(Run(arguments), 0) << Err();
    arguments[1] = beside.string();
    arguments.insert(arguments.end(), {"--csv", csv.string()});
    ASSERT_EQ(Run(arguments), 0) << Err();
    const std::string result = ReadBytes(plain);
    ExpectSameBytes(ReadBytes(beside), result);

    // Row by row: the point number, n and N of the result line, passed when d was computed.
    const std::string rows = ReadBytes(csv);
    ASSERT_EQ(rows.rfind("point,x,y,nte,faa,pom,disk_nte,disk_faa,disk_pom,ring_nte,ring_faa,"
                         "ring_pom,d,disk_n,ring_n,passed,se_d,status\r\n",
                         0),
              0u);
    std::istringstream resultLines(result);
    std::istringstream csvRows(rows);
    std::string line;
    std::string row;
    std::getline(resultLines, line);
    std::getline(csvRows, row);
    int count = 0;
    while (std::getline(resultLines, line)) {
      ASSERT_TRUE(std::getline(csvRows, row)) << "no row for " << line;
      std::istringstream columns(line);
      std::vector<std::string> values(std::istream_iterator<std::string>(columns), {});
      std::vector<std::string> fields;
      std::istringstream cells(row.substr(0, row.size() - 1));  // without its CR
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);

      ASSERT_EQ(fields.size(), 18u) << row;
      EXPECT_EQ(fields[0], values[2]);
      EXPECT_EQ(fields[13], values[13]);
      EXPECT_EQ(fields[14], values[14]);
      EXPECT_EQ(fields[15], fields[12].empty() ? "0" : "1") << row;
      EXPECT_EQ(fields[17], fields[12].empty() ? "below_minimum" : "ok") << row;
      ++count;
    }
    EXPECT_GT(count, 0);
    EXPECT_FALSE(std::getline(csvRows, row)) << "a row too many: " << row;
  }
}

// The CSV may name neither the point file nor the result file, by the same text or as one
// existing file, nor a result file that does not exist yet: bad usage before anything is written.
TEST_F(CompanionTest, CsvRefusesToNameThePointOrTheResultFile) {
  const fs::path points = dir_ / "points.txt";
  fs::copy_file(kData + "/run_worked_example.txt", points);
  const std::string original = ReadBytes(points);
  fs::create_hard_link(points, dir_ / "link.txt");
  const std::string result = (dir_ / "out.dat").string();
  const struct {
    std::string csv;
    std::string first;  // the file the message names first
  } cases[] = {
      {points.string(), "the point file " + points.string()},
      {result, "the result file " + result},
      {(dir_ / "link.txt").string(), "the point file " + points.string()},
      {(dir_ / "." / "out.dat").string(), "the result file " + result},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    fs::remove(result);
    EXPECT_EQ(Run({points.string(), result, "--inner", "1", "--outer", "2", "--min", "1", "--csv",
                   c.csv}),
              2);
    EXPECT_EQ(Err(), "tovrel-density-cli: " + c.first + " and the CSV of --csv " + c.csv +
                         " are one file; each output needs a file of its own\n");
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(ReadBytes(points), original);
    EXPECT_FALSE(fs::exists(result));
  }
}

// The CSV's column types go beside it under its name with ".csvt": a CSV whose sidecar would be
// the point file is refused before the run as any clash of a run's files is, and one named
// ".csvt" keeps its rows.
TEST_F(CompanionTest, CsvTypesNeverReplaceAnotherFile) {
  const fs::path points = dir_ / "points.csvt";
  fs::copy_file(kData + "/run_worked_example.txt", points);
  const std::string original = ReadBytes(points);
  const std::string result = (dir_ / "out.dat").string();
  EXPECT_EQ(Run({points.string(), result, "--inner", "1", "--outer", "2", "--min", "1", "--csv",
                 (dir_ / "points.csv").string()}),
            2);
  EXPECT_EQ(Err(), "tovrel-density-cli: the point file " + points.string() +
                       " and the CSV's column types " + points.string() +
                       " are one file; each output needs a file of its own\n");
  EXPECT_EQ(ReadBytes(points), original);
  EXPECT_FALSE(fs::exists(dir_ / "points.csv"));

  const fs::path csv = dir_ / "rows.csvt";
  ASSERT_EQ(Run({points.string(), result, "--inner", "1", "--outer", "2", "--min", "1", "--csv",
                 csv.string()}),
            0)
      << Err();
  EXPECT_EQ(ReadBytes(csv).rfind("point,x,y,", 0), 0u);
}

// A full disk under the CSV ends the run with the result file's error text and status 1: amid the
// rows of the example survey, or at the close after the five rows of the worked example. The
// result file keeps every line written before, each complete.
TEST_F(CompanionTest, CsvWriteFailureEndsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  for (const std::string& points : {kSurvey, kData + "/run_worked_example.txt"}) {
    SCOPED_TRACE(points);
    const fs::path full = dir_ / "full_tovrel.dat";
    const fs::path failed = dir_ / "failed_tovrel.dat";
    ASSERT_EQ(Run({points, full.string()}), 0) << Err();
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Run({points, failed.string(), "--csv", "/dev/full"}), 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(Err(),
              "tovrel-density-cli: Error by writing file /dev/full: No space left on device\n");
    EXPECT_EQ(Out(), "");
    const std::string kept = ReadBytes(failed);
    const std::string whole = ReadBytes(full);
    EXPECT_GT(kept.size(), 170u);
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
    EXPECT_EQ(whole.rfind(kept, 0), 0u) << "not a beginning of the whole result file";
    if (points == kSurvey) {
      EXPECT_LT(kept.size(), whole.size());
    }
  }
}

// The error from the host leaves the run as its errors do: the point table is closed, so the same
// connection serves the next run.
TEST_F(CompanionTest, CsvWriteFailureReleasesThePointTable) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  std::FILE* const messages = std::tmpfile();
  ASSERT_NE(messages, nullptr);
  CliOptions options;
  options.pointFile = kSurvey;
  options.resultFile = (dir_ / "out_tovrel.dat").string();
  options.decimalSeparator = '.';
  options.csvFile = "/dev/full";
  SqliteDb db;
  CliHost failing(options, messages, false);
  EXPECT_THROW(RunDensity(failing, db), ResultFileWriteError);
  options.csvFile = (dir_ / "out.csv").string();
  CliHost next(options, messages, false);
  EXPECT_NO_THROW(RunDensity(next, db));
  EXPECT_NO_THROW(next.Csv().Close());
  EXPECT_EQ(next.Figures().LinesWritten(), 2000);
  std::fclose(messages);
}

// Ctrl+C arrives while pass 2 waits for the point file, fed through a named pipe: the run writes
// the first point's line in full and stops there.
TEST_F(CompanionTest, CtrlCStopsAfterTheLineBeingHandled) {
  const fs::path pipe = dir_ / "points.fifo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path result = dir_ / "out_tovrel.dat";
  const pid_t pid =
      Start({pipe.string(), result.string(), "--inner", "1", "--outer", "2", "--min", "1"});
  const std::string points = ReadBytes(kData + "/run_worked_example.txt");

  int fd = OpenPipeForWriting(pipe, pid);
  ASSERT_GE(fd, 0) << "pass 1 never opened the pipe";
  ASSERT_EQ(write(fd, points.data(), points.size()), static_cast<ssize_t>(points.size()));
  close(fd);
  // Pass 1 closes its reader before the result file is created; only then may pass 2 be fed,
  // or pass 1 would read the second copy too.
  ASSERT_TRUE(AwaitFile(result)) << "pass 1 never ended";
  fd = OpenPipeForWriting(pipe, pid);
  ASSERT_GE(fd, 0) << "pass 2 never opened the pipe";
  ASSERT_EQ(kill(pid, SIGINT), 0);
  ASSERT_EQ(write(fd, points.data(), points.size()), static_cast<ssize_t>(points.size()));
  close(fd);

  EXPECT_EQ(Wait(pid), 130) << Err();
  const std::string bytes = ReadBytes(result);
  const std::string header = bytes.substr(0, bytes.find("\r\n") + 2);
  EXPECT_EQ(bytes.substr(header.size()),
            "       0.000        0.000         17      1.000     10.000      2.000      2.000"
            "     12.000      2.000      6.000     23.000      3.500      2.375          2"
            "          2\r\n");
  EXPECT_EQ(Out(), "Stopped: 1 points written to " + result.string() +
                       ", 1 passed their minimum; d: median 2.375, quartiles 2.375 and 2.375, "
                       "MAD 0.000, weighted median 2.375 (from 1 point with se(d) at most 0.198, "
                       "2 x its median); se(d): median 0.099\n");
}

// Ctrl+C in pass 1 ends the run before the result file is opened: nothing is written, an
// existing result file and CSV stay as they were.
TEST_F(CompanionTest, CtrlCInPass1WritesNothing) {
  const fs::path pipe = dir_ / "points.fifo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path result = dir_ / "out_tovrel.dat";
  const fs::path csv = dir_ / "out.csv";
  std::ofstream(result) << "old result";
  std::ofstream(csv) << "old csv";
  const pid_t pid = Start({pipe.string(), result.string(), "--csv", csv.string()});
  const int fd = OpenPipeForWriting(pipe, pid);
  ASSERT_GE(fd, 0) << "pass 1 never opened the pipe";
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const std::string points = ReadBytes(kData + "/run_worked_example.txt");
  ASSERT_EQ(write(fd, points.data(), points.size()), static_cast<ssize_t>(points.size()));
  close(fd);
  EXPECT_EQ(Wait(pid), 130) << Err();
  EXPECT_EQ(Err(), "tovrel-density-cli: stopped while reading the point file: nothing written, " +
                       result.string() + " and every other output left as they were\n");
  EXPECT_EQ(ReadBytes(result), "old result");
  EXPECT_EQ(ReadBytes(csv), "old csv");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5)
      << "the pipe, the two files, standard output and error; no temporary";
}

// The point whose estimate ends the run is named from pass 2's own reading: the point file, fed
// through a named pipe twice, is not read a third time.
TEST_F(CompanionTest, NamesTheUndefinedPointWithoutReadingTheFileAgain) {
  const fs::path pipe = dir_ / "points.fifo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path result = dir_ / "out_tovrel.dat";
  const pid_t pid = Start({pipe.string(), result.string(), "--inner", "1", "--outer", "2", "--min",
                           "1", "--decimal-separator", ".", "--quiet"});
  // Blank and comment lines before the points: the line is not the count of points before it.
  const std::string points =
      "x y point nte faa pom\n\n# a comment\n" +
      ReadBytes(kData + "/run_equal_nte_after_five_points.txt").substr(22);
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    // Pass 1 closes its reader before the result file is created; only then may pass 2 be fed.
    if (pass == 2) {
      ASSERT_TRUE(AwaitFile(result)) << "pass 1 never ended";
    }
    const int fd = OpenPipeForWriting(pipe, pid);
    ASSERT_GE(fd, 0) << "the companion never opened the pipe";
    ASSERT_EQ(write(fd, points.data(), points.size()), static_cast<ssize_t>(points.size()));
    close(fd);
  }
  // A third reading would wait on the pipe for a writer that never comes.
  EXPECT_EQ(WaitAtMost(pid), 1) << "the companion waits for the point file";
  EXPECT_EQ(Err(),
            "tovrel-density-cli: point 30 (line 9): Floating point division by zero; --undefined "
            "skip writes such points as undefined and goes on\n");
}

}  // namespace
