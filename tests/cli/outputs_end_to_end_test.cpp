// Every program's outputs as a user meets them: a name that would overwrite another file of the
// run, a write-protected output, a full disk and Ctrl+C, each checked on what is left on disk.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "examples/survey_generator.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;
const std::string kSurvey = kData + "/../../examples/survey.txt";

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
  }
  return files;
}

// The hidden temporaries, journals and part files left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || name.find(".part") != std::string::npos ||
        name.find("-journal") != std::string::npos) {
      left.push_back(name);
    }
  }
  return left;
}

class OutputsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(kData + "/run_worked_example.txt", dir_ / "s.txt");
    std::ofstream(dir_ / "st.csv") << "point,station\n17,A\n";
    // A CRS sidecar beside the point file, as the companion writes one beside a CSV.
    ASSERT_EQ(Run(TOVREL_CLI_PATH, {P("s.txt"), (io_.Path() / "r.dat").string(), "--csv",
                                    (io_.Path() / "t.csv").string(), "--crs", "EPSG:32734"}),
              0)
        << Err();
    fs::copy_file(io_.Path() / "t.prj", dir_ / "s.prj");
    fs::copy_file(io_.Path() / "r.dat", dir_ / "r.dat");
  }

  int Run(const char* program, const std::vector<std::string>& arguments) {
    return RunChild({program, arguments, io_.Path() / "stdout", io_.Path() / "stderr", {}});
  }
  pid_t Start(const char* program, const std::vector<std::string>& arguments) {
    return StartChild({program, arguments, io_.Path() / "stdout", io_.Path() / "stderr", {}});
  }
  std::string Err() const { return ReadBytes(io_.Path() / "stderr"); }
  // Opens the named pipe for writing once the child has opened it for reading; -1 when the child
  // ends or a minute passes first.
  int OpenPipeForWriting(const fs::path& pipe, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = -1;
    while ((fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return -1;
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::fcntl(fd, F_SETFL, 0);
    return fd;
  }
  // Feeds `bytes` to the child through the named pipe, Ctrl+C in the middle; the child's status.
  int InterruptWhileFeeding(pid_t pid, const fs::path& pipe, const std::string& bytes) {
    const int fd = OpenPipeForWriting(pipe, pid);
    if (fd < 0) return -1;
    const std::size_t half = bytes.size() / 2;
    bool written = ::write(fd, bytes.data(), half) == static_cast<ssize_t>(half);
    written = written && ::kill(pid, SIGINT) == 0;
    written = written && ::write(fd, bytes.data() + half, bytes.size() - half) ==
                             static_cast<ssize_t>(bytes.size() - half);
    ::close(fd);
    const int status = WaitChild(pid);
    return written ? status : -1;
  }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Import(const std::string& table, const std::string& points) const {
    return {table,    points,     "--lon",     "longitude",    "--lat",    "latitude",
            "--height", "height_m", "--gravity", "gravity_mgal", "--crs-to", "utm"};
  }

  const TestFolder folder_{"tovrel_outputs"};
  const TestFolder io_{"tovrel_outputs_io"};  // the programs' standard output and error
  const fs::path dir_ = folder_.Path();
};

// Every output against every input and every other output of its run, sidecars and temporaries
// included: bad usage naming both files, before anything is written.
TEST_F(OutputsTest, EveryClashIsRefusedBeforeAnythingIsWritten) {
  fs::copy_file(kData + "/import_quoted_names.csv", dir_ / "t.prj");
  fs::copy_file(dir_ / "r.dat", dir_ / "r.png");
  fs::copy_file(dir_ / "s.txt", dir_ / "n.txt");  // a point file without a CRS sidecar
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string first;   // the two files the message names
    std::string second;
  } cases[] = {
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.prj"), "--csv", P("o.csv")},
       "the result file " + P("o.prj"), "the CSV's CRS sidecar " + P("o.prj")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--gpkg", P("s.prj")},
       "the point file's CRS sidecar " + P("s.prj"), "the GeoPackage of --gpkg " + P("s.prj")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--grid", P("s.prj")},
       "the point file's CRS sidecar " + P("s.prj"), "the grid of --grid " + P("s.prj")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--csv", P("s.prj")},
       "the point file's CRS sidecar " + P("s.prj"), "the CSV of --csv " + P("s.prj")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("s.prj")}, "the point file's CRS sidecar " + P("s.prj"),
       "the result file " + P("s.prj")},
      // Where the point file has none yet: the next run would take the CSV for its CRS.
      {TOVREL_CLI_PATH, {P("n.txt"), P("o.dat"), "--csv", P("n.prj")},
       "the point file's CRS sidecar " + P("n.prj"), "the CSV of --csv " + P("n.prj")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--csv", P("o.csv"), "--stations", P("st.csv"),
                         "--gpkg", P("st.csv")},
       "the station map of --stations " + P("st.csv"), "the GeoPackage of --gpkg " + P("st.csv")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--csv", P("q.csv"), "--gpkg", P("q.prj")},
       "the CSV's CRS sidecar " + P("q.prj"), "the GeoPackage of --gpkg " + P("q.prj")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--gpkg", P("x.gpkg"), "--grid", P("x.gpkg")},
       "the GeoPackage of --gpkg " + P("x.gpkg"), "the grid of --grid " + P("x.gpkg")},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--gpkg", P(".o.part.tif"), "--grid", P("o.tif")},
       "the GeoPackage of --gpkg " + P(".o.part.tif"),
       "the temporary file of the grid of --grid " + P(".o.part.tif")},
      {TOVREL_SWEEP_PATH, {P("s.txt"), "--table", P("s.txt")}, "the point file " + P("s.txt"),
       "the table of --table " + P("s.txt")},
      {TOVREL_SWEEP_PATH, {P("s.txt"), "--plot", P("x.svg"), "--table", P("x.svg")},
       "the table of --table " + P("x.svg"), "the plot of --plot " + P("x.svg")},
      {TOVREL_MAP_PATH, {P("r.png"), P("./r.png")}, "the result file " + P("r.png"),
       "the picture " + P("./r.png")},
      {TOVREL_IMPORT_PATH, Import(P("t.prj"), P("t.txt")), "the table " + P("t.prj"),
       "the point file's CRS sidecar " + P("t.prj")},
      {TOVREL_IMPORT_PATH, Import(P("t.prj"), P("t.prj")), "the table " + P("t.prj"),
       "the point file " + P("t.prj")},
  };
  const std::map<std::string, std::string> before = Snapshot(dir_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    EXPECT_EQ(Run(c.program, c.arguments), 2) << Err();
    EXPECT_NE(Err().find(c.first + " and " + c.second + " are one file"), std::string::npos)
        << Err();
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

// A write-protected output is refused before anything is written, as the result file is; it
// stays as it was.
TEST_F(OutputsTest, WriteProtectedOutputsAreRefused) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string locked;
  } cases[] = {
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--csv", P("ro.csv")}, "ro.csv"},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--csv", P("c.csv")}, "c.prj"},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--gpkg", P("ro.gpkg")}, "ro.gpkg"},
      {TOVREL_CLI_PATH, {P("s.txt"), P("o.dat"), "--grid", P("ro.tif")}, "ro.tif"},
      {TOVREL_SWEEP_PATH, {P("s.txt"), "--inner", "1", "--table", P("ro.csv")}, "ro.csv"},
      {TOVREL_SWEEP_PATH, {P("s.txt"), "--inner", "1", "--plot", P("ro.png")}, "ro.png"},
      {TOVREL_MAP_PATH, {P("r.dat"), P("ro.png")}, "ro.png"},
      {TOVREL_IMPORT_PATH, Import(kData + "/import_quoted_names.csv", P("ro.txt")), "ro.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locked);
    std::ofstream(dir_ / c.locked) << "keep";
    ASSERT_EQ(::chmod((dir_ / c.locked).c_str(), 0444), 0);
    const std::map<std::string, std::string> before = Snapshot(dir_);
    EXPECT_EQ(Run(c.program, c.arguments), 1) << Err();
    EXPECT_NE(Err().find(P(c.locked) + ": Permission denied"), std::string::npos) << Err();
    EXPECT_EQ(Snapshot(dir_), before);
    fs::remove(dir_ / c.locked);
  }
}

// On a file system with no room left every writer fails with the full disk named, and the files
// it would have replaced stay whole, without a temporary beside them. Needs a small tmpfs: only
// where this process may mount one.
TEST_F(OutputsTest, AFullDiskLeavesEveryOldFileWhole) {
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  if (::geteuid() != 0 || ::mount("tovrel", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  const char* names[] = {"o.csv", "o.gpkg", "o.tif", "t.csv", "m.png", "m.svg", "p.txt"};
  for (const char* name : names) std::ofstream(disk / name) << "old " << name;
  {
    // Fills what is left.
    std::FILE* const filler = std::fopen((disk / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const auto D = [&](const char* name) { return (disk / name).string(); };
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } cases[] = {
      {TOVREL_CLI_PATH, {kSurvey, P("o1.dat"), "--csv", D("o.csv")}},
      {TOVREL_CLI_PATH, {kSurvey, P("o2.dat"), "--gpkg", D("o.gpkg")}},
      {TOVREL_CLI_PATH, {kSurvey, P("o3.dat"), "--grid", D("o.tif")}},
      {TOVREL_SWEEP_PATH, {kSurvey, "--inner", "1000", "--table", D("t.csv")}},
      {TOVREL_MAP_PATH, {P("r.dat"), D("m.png")}},
      {TOVREL_MAP_PATH, {P("r.dat"), D("m.svg")}},
      {TOVREL_IMPORT_PATH, Import(kData + "/import_quoted_names.csv", D("p.txt"))},
  };
  const std::map<std::string, std::string> before = Snapshot(disk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    EXPECT_EQ(Run(c.program, c.arguments), 1) << Err();
    EXPECT_NE(Err().find("No space left on device"), std::string::npos) << Err();
    EXPECT_EQ(Snapshot(disk), before);
    EXPECT_EQ(Leftovers(disk), std::vector<std::string>());
  }
  ::umount(disk.c_str());
}

// Ctrl+C while the GeoPackage and the grid are written: both stay as they were, no part file or
// journal is left, and the companion says so with status 130. A second Ctrl+C ends it at once,
// its temporaries removed all the same.
TEST_F(OutputsTest, CtrlCWhileTheGisFilesAreWrittenLeavesThem) {
  SurveyPlan plan;
  plan.points = 300000;
  {
    std::FILE* const out = std::fopen(P("big.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(WriteSurvey(plan, out));
    std::fclose(out);
  }
  for (const int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    std::ofstream(dir_ / "g.gpkg") << "old GeoPackage";
    std::ofstream(dir_ / "g.tif") << "old grid";
    const pid_t pid = Start(TOVREL_CLI_PATH, {P("big.txt"), P("big.dat"), "--quiet", "--undefined",
                                              "skip", "--gpkg", P("g.gpkg"), "--grid", P("g.tif")});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(dir_ / ".g.part.gpkg") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < signals; ++i) ASSERT_EQ(kill(pid, SIGINT), 0);
    // 130 either way: the exit status of a stop, or 128 + SIGINT.
    EXPECT_EQ(WaitChild(pid), 130) << Err();
    if (signals == 1) {
      EXPECT_NE(Err().find("stopped: neither the GeoPackage " + P("g.gpkg") + " nor the grid " +
                           P("g.tif") + " written"),
                std::string::npos)
          << Err();
    }
    EXPECT_EQ(ReadBytes(dir_ / "g.gpkg"), "old GeoPackage");
    EXPECT_EQ(ReadBytes(dir_ / "g.tif"), "old grid");
    EXPECT_EQ(Leftovers(dir_), std::vector<std::string>());
  }
}

// Ctrl+C while the sweep reads its survey and while the importer reads its table, both fed through
// a named pipe: status 130, nothing written, the old outputs as they were.
TEST_F(OutputsTest, CtrlCWhileReadingWritesNothing) {
  const fs::path pipe = dir_ / "in.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(dir_ / "old.csv") << "old table";
  std::ofstream(dir_ / "old.txt") << "old points";
  const std::map<std::string, std::string> before = Snapshot(dir_);

  pid_t pid = Start(TOVREL_SWEEP_PATH, {pipe.string(), "--quiet", "--inner", "1000", "--table",
                                        P("old.csv")});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(InterruptWhileFeeding(pid, pipe, ReadBytes(kSurvey)), 130) << Err();
  EXPECT_NE(Err().find("Stopped: no table or picture written"), std::string::npos) << Err();
  EXPECT_EQ(Snapshot(dir_), before);

  pid = Start(TOVREL_IMPORT_PATH, Import(pipe.string(), P("old.txt")));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(InterruptWhileFeeding(pid, pipe, ReadBytes(kData + "/import_quoted_names.csv")), 130)
      << Err();
  EXPECT_NE(Err().find("tovrel-density-import: stopped: nothing written"), std::string::npos)
      << Err();
  EXPECT_EQ(Snapshot(dir_), before);
  EXPECT_EQ(Leftovers(dir_), std::vector<std::string>());
}

// A grid without --grid-spacing of a survey with one position has no station spacing: refused
// before the result file is made.
TEST_F(OutputsTest, AGridOfOnePositionIsRefusedBeforeAnythingIsWritten) {
  for (const std::string points :
       {"1 2 1 10 5 1\n", "1 2 1 10 5 1\n1 2 2 11 6 1\n1 2 3 9 4 1\n"}) {
    SCOPED_TRACE(points);
    std::ofstream(dir_ / "one.txt") << points;
    EXPECT_EQ(Run(TOVREL_CLI_PATH, {P("one.txt"), P("one.dat"), "--min", "0", "--grid",
                                    P("one.tif"), "--gpkg", P("one.gpkg")}),
              2);
    EXPECT_NE(Err().find("--grid: the survey has no station spacing (fewer than two stations "
                         "apart); give --grid-spacing; nothing written"),
              std::string::npos)
        << Err();
    EXPECT_FALSE(fs::exists(dir_ / "one.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "one.gpkg"));
    EXPECT_FALSE(fs::exists(dir_ / "one.tif"));
  }
}

}  // namespace
