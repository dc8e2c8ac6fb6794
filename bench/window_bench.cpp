// tovrel-window-bench: times the window's density run against the companion's on one point file.
//
//   QT_QPA_PLATFORM=offscreen build/bin/tovrel-window-bench [--points FILE]
//       [--points-count 300000] [--seed S] [--dir DIR] [--rounds 1]
//
// Without --points it writes a survey of --points-count points at 8 per km² with the example
// generator. Each round then
//   1. opens the window (TForm1) on the platform in use, fills the Points and Output file fields,
//      keeps the default radii, columns and minimum, and presses Calc: the run processes pending
//      messages after every result line and moves the progress bar every tenth, as a user's run
//      does, and that is what is timed;
//   2. runs tovrel-density-cli on the same file into another result file, timed the same way;
//   3. compares the two result files byte for byte: a difference fails the benchmark.
// Wall time, and CPU time of all threads (the window's from the benchmark's own use, the
// companion's from its child process), go into a Markdown table with the window's share over the
// companion's. Not a test: the figures depend on the machine and its load.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message_box.h"
#include "app/tform1.h"
#include "base/usable_cpus.h"
#include "examples/survey_generator.h"
#include "options/option_values.h"
#include "options/program_command_line.h"

extern char** environ;

namespace {

struct Options {
  std::string points;  // a point file of the caller's; empty for a generated survey
  std::int64_t pointsCount = 300000;
  std::uint64_t seed = 1;
  std::string dir;
  int rounds = 1;
};

struct Timing {
  double wallS = 0;
  double cpuS = 0;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

ProgramCommandLine CommandLineOf(Options& options) {
  return {"tovrel-window-bench",
          {},
          0,
          0,
          "Times the window's density run against the companion's on one point file and compares\n"
          "their result files byte for byte.\n",
          {TextOption("--points", "FILE", "the point file (default: a generated survey)",
                      options.points),
           WholeNumberOption<std::int64_t>("--points-count", "N",
                                           "points of the generated survey (default 300000)",
                                           options.pointsCount, 1),
           WholeNumberOption<std::uint64_t>("--seed", "S",
                                            "seed of the generated survey (default 1)",
                                            options.seed),
           TextOption("--dir", "DIR", "the folder of the files (default: a new one in /tmp)",
                      options.dir),
           WholeNumberOption<int>("--rounds", "R", "rounds of both runs (default 1)",
                                  options.rounds, 1)},
          {}};
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second) return false;
  return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

std::int64_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

// The window's run: a fresh window, its two file fields filled, Calc pressed. Messages that would
// open a box are collected in `messages`; a run that shows one has failed.
Timing RunWindow(const std::string& cfgPath, const std::string& pointFile,
                 const std::string& resultFile, std::vector<std::string>& messages) {
  SetMessageHook([&messages](MessageKind, const QString&, const QString& text) {
    messages.push_back(text.toStdString());
  });
  Timing timing;
  {
    TForm1 form(cfgPath);
    form.show();
    QCoreApplication::processEvents();
    form.txt_poc->setText(QString::fromStdString(pointFile));
    form.txt_out->setText(QString::fromStdString(resultFile));
    const double cpuStart = OwnCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    form.btn_calc->click();
    timing.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpuS = OwnCpuSeconds() - cpuStart;
    form.close();
  }
  SetMessageHook({});
  return timing;
}

// The companion's run with its defaults (inner 1000 m, outer 5000 m, minimum 5), quiet, its
// summary thrown away; -1 as
// wall time when it cannot start or fails.
Timing RunCompanion(const std::string& pointFile, const std::string& resultFile) {
  std::vector<std::string> args{TOVREL_DENSITY_CLI, pointFile, resultFile, "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Timing timing;
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The summary line would break the table.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, TOVREL_DENSITY_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    timing.wallS = -1;
    return timing;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  timing.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.cpuS = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) timing.wallS = -1;
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string_view> operands;
  if (const std::optional<int> status =
          TakeCommandLine(CommandLineOf(options), argc, argv, TOVREL_VERSION, operands)) {
    return *status;
  }
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program itself: formatted output writes '.'
  QApplication::setQuitOnLastWindowClosed(false);

  std::string dir = options.dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/tovrel-window-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("tovrel-window-bench: mkdtemp");
      return 1;
    }
    dir = pattern;
  }
  std::string pointFile = options.points;
  const bool generated = pointFile.empty();
  if (generated) {
    pointFile = dir + "/survey_" + std::to_string(options.pointsCount) + ".txt";
    SurveyPlan plan;
    plan.points = options.pointsCount;
    plan.seed = options.seed;
    plan.pointsPerKm2 = 8;
    std::FILE* out = std::fopen(pointFile.c_str(), "w");
    if (out == nullptr || !WriteSurvey(plan, out) || std::fclose(out) != 0) {
      std::fprintf(stderr, "tovrel-window-bench: cannot write %s\n", pointFile.c_str());
      return 1;
    }
  }
  const std::string cfgPath = dir + "/tovrel-window-bench.cfg";
  const std::string windowResult = dir + "/window_tovrel.dat";
  const std::string companionResult = dir + "/companion_tovrel.dat";

  std::printf("Platform %s, %d of %ld cores; inner 1000 m, outer 5000 m, minimum 5\n\n",
              QGuiApplication::platformName().toUtf8().constData(), UsableCpuCount(),
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "| round | points | window wall | window CPU | companion wall | companion CPU |"
      " wall ratio | CPU ratio |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::fflush(stdout);
  bool failed = false;
  for (int round = 1; round <= options.rounds && !failed; ++round) {
    std::remove(windowResult.c_str());
    std::remove(companionResult.c_str());
    std::vector<std::string> messages;
    const Timing window = RunWindow(cfgPath, pointFile, windowResult, messages);
    for (const std::string& text : messages) {
      std::fprintf(stderr, "tovrel-window-bench: the window said: %s\n", text.c_str());
      failed = true;
    }
    const Timing companion = RunCompanion(pointFile, companionResult);
    if (companion.wallS < 0) {
      std::fprintf(stderr, "tovrel-window-bench: the companion's run failed\n");
      failed = true;
    }
    if (failed) break;
    if (!SameBytes(windowResult, companionResult)) {
      std::fprintf(stderr, "tovrel-window-bench: THE RESULT FILES DIFFER (kept in %s)\n",
                   dir.c_str());
      failed = true;
      break;
    }
    const std::int64_t points = CountLines(windowResult) - 1;  // without the heading
    std::printf("| %d | %lld | %.2f s | %.2f s | %.2f s | %.2f s | %.2f× | %.2f× |\n", round,
                static_cast<long long>(points), window.wallS, window.cpuS, companion.wallS,
                companion.cpuS, window.wallS / companion.wallS, window.cpuS / companion.cpuS);
    std::fflush(stdout);
  }
  if (!failed) {
    std::printf("\nThe result files of the window and the companion are identical.\n");
    std::remove(windowResult.c_str());
    std::remove(companionResult.c_str());
    std::remove(cfgPath.c_str());
    if (generated) std::remove(pointFile.c_str());
    if (options.dir.empty()) rmdir(dir.c_str());
  }
  return failed ? 1 : 0;
}
