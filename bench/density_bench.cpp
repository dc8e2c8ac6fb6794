// tovrel-bench: measures whole density runs of tovrel-density-cli on synthetic surveys.
//
//   build/bin/tovrel-bench [--sizes 20000,100000,300000,1000000] [--density 8[,2.2]]
//                          [--shape square[,traverse]] [--engine both|index|sqlite]
//                          [--radii 1000,5000] [--sqlite-budget 60] [--seed S] [--dir DIR]
//
// For every shape, every point density (points per km²; 8 is a detailed survey, 2.2 the example's
// regional one) and every size it writes a survey with the example generator (larger surveys
// cover larger areas; see examples/survey_generator.h). A traverse is a survey along a
// north-south road, 100 stations per km, up to 300 m either side, at any density. It runs the
// companion on it at the radii of --radii (by default the companion's own: inner 1000 m, outer
// 5000 m; minimum 5; radii of a metre or less leave each window its own point alone, where the
// run's work per line beside the estimates shows) in a child process
// with each chosen engine, and reports the wall time and CPU time of the run (all threads), points
// per second, window rows per point (rows that the window of a point holds, counted here from the
// survey itself) and the child's peak resident memory, as a Markdown table. The child starts in the
// benchmark's memory, whose resident size (a few MiB, shown on standard error) therefore is a floor
// of the peak memory reported.
//
// The SQLite engine's time grows as N^1.5, so it runs at a size only while the time its last run
// predicts for that size (scaled by N^1.5) stays within --sqlite-budget seconds; its smallest size
// always runs, and a SQLite run still going after twice the budget is stopped and reported. Both
// use CPU time, which other load on the machine disturbs less than wall time (the SQLite engine
// runs on one thread, so on an idle machine the two agree). Where
// both engines run, the index's row gives the speed-up and their result files are compared byte for
// byte: a difference fails the benchmark. A second table gives the wall time of each phase of the
// run, as the companion reports it (--phase-times). Not a test: the figures depend on the machine.

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/usable_cpus.h"
#include "examples/survey_generator.h"
#include "options/option_values.h"
#include "options/program_command_line.h"

extern char** environ;

namespace {

enum class Engine { Sqlite, Index };

const char* EngineOption(Engine engine) { return engine == Engine::Sqlite ? "sqlite" : "index"; }
const char* EngineName(Engine engine) { return engine == Engine::Sqlite ? "SQLite" : "index"; }

struct Options {
  std::vector<std::int64_t> sizes{20000, 100000, 300000, 1000000};
  std::vector<double> densities{8};  // points per km²
  std::vector<SurveyShape> shapes{SurveyShape::kSquare};
  std::string engines = "both";
  double innerRadiusM = 1000;
  double outerRadiusM = 5000;
  double sqliteBudgetS = 60;
  std::uint64_t seed = 1;
  std::string dir;
};

struct Measurement {
  std::int64_t points = 0;
  double sideKm = 0;
  std::int64_t windowRows = 0;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the run: less sensitive to other load
  long peakKiB = 0;
  int status = 0;
  bool timedOut = false;
  std::vector<std::pair<std::string, double>> phases;  // name and wall time in seconds
};

// The companion's lines "tovrel-density-cli: <phase>: <seconds> s" from its error stream.
std::vector<std::pair<std::string, double>> ReadPhaseTimes(const std::string& path) {
  std::vector<std::pair<std::string, double>> phases;
  std::ifstream in(path);
  std::string line;
  const std::string prefix = "tovrel-density-cli: ";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0 || line.size() < 2 || line.substr(line.size() - 2) != " s") {
      continue;
    }
    const std::size_t colon = line.rfind(": ");
    if (colon < prefix.size()) continue;
    phases.emplace_back(line.substr(prefix.size(), colon - prefix.size()),
                        std::strtod(line.c_str() + colon + 2, nullptr));
  }
  return phases;
}

std::string Dirname(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ExecutableDir() {
  char buffer[4096];
  const ssize_t size = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (size <= 0) return ".";
  buffer[size] = '\0';
  return Dirname(buffer);
}

// A radius as the companion's --inner and --outer take it.
std::string FormatRadius(double metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", metres);
  return text;
}

// The rows of every point's window: the distinct (x, y) of the survey within the outer radius
// in x and in y, the point's own included. A grid of cells as wide as the radius keeps it quick.
std::int64_t CountWindowRows(const std::string& path, double outerRadiusM) {
  const double cellM = std::max(outerRadiusM, 1.0);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // heading
  std::vector<std::pair<double, double>> points;
  double x = 0;
  double y = 0;
  while (std::getline(in, line)) {
    if (std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) points.emplace_back(x, y);
  }
  std::map<std::pair<double, double>, bool> distinct;
  std::map<std::pair<long, long>, std::vector<std::pair<double, double>>> cells;
  for (const auto& p : points) {
    if (distinct.emplace(p, true).second) {
      cells[{std::lround(std::floor(p.first / cellM)), std::lround(std::floor(p.second / cellM))}]
          .push_back(p);
    }
  }
  std::int64_t rows = 0;
  for (const auto& p : points) {
    const long cx = std::lround(std::floor(p.first / cellM));
    const long cy = std::lround(std::floor(p.second / cellM));
    for (long i = cx - 1; i <= cx + 1; ++i) {
      for (long j = cy - 1; j <= cy + 1; ++j) {
        const auto cell = cells.find({i, j});
        if (cell == cells.end()) continue;
        for (const auto& q : cell->second) {
          if (std::fabs(q.first - p.first) <= outerRadiusM &&
              std::fabs(q.second - p.second) <= outerRadiusM) {
            ++rows;
          }
        }
      }
    }
  }
  return rows;
}

// The CPU time (user and system, all threads) that the running child `pid` has used so far, from
// /proc; 0 when it cannot be read.
double ChildCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t name = stat.rfind(')');  // the command name may hold blanks
  if (name == std::string::npos) return 0;
  // After the name: state (field 3) … utime (14), stime (15), in clock ticks.
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  double ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::strtod(field.c_str(), nullptr);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The benchmark's own resident memory.
long OwnResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// A child made by posix_spawn shares the benchmark's memory until it executes the companion, and
// the kernel counts the benchmark's peak resident memory up to then as the child's peak too. The
// count of window rows at a million points takes some 100 MiB: hand it back to the system, then
// reset the benchmark's own peak to its present resident memory.
void ForgetOwnPeakMemory() {
  malloc_trim(0);
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";  // resets the peak resident set size (Linux 4.0 and later)
}

// Runs the companion quietly; its summary goes to `summaryPath`. A run that has used more than
// `cpuLimitS` seconds of CPU time is killed (status 128 + SIGKILL, `timedOut` set).
Measurement RunCompanion(const std::string& cli, Engine engine, const std::string& pointFile,
                         const std::string& resultFile, const std::string& summaryPath,
                         const Options& options, double cpuLimitS) {
  Measurement m;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, summaryPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string phasesPath = summaryPath + ".phases";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, phasesPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{cli,
                                pointFile,
                                resultFile,
                                "--quiet",
                                "--engine",
                                EngineOption(engine),
                                "--inner",
                                FormatRadius(options.innerRadiusM),
                                "--outer",
                                FormatRadius(options.outerRadiusM),
                                "--phase-times"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "tovrel-bench: cannot start %s\n", cli.c_str());
    std::exit(1);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (ChildCpuSeconds(pid) > cpuLimitS) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      m.timedOut = true;
      break;
    }
    usleep(50000);  // 50 ms: small against the runs measured
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);

  m.seconds = std::chrono::duration<double>(end - start).count();
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKiB = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.phases = ReadPhaseTimes(phasesPath);
  std::remove(phasesPath.c_str());
  return m;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The companion's summary without the path of the result file, which the benchmark removes.
std::string SummaryFigures(const std::string& summaryPath) {
  const std::string line = ReadFirstLine(summaryPath);
  const std::size_t written = line.find(" written to ");
  const std::size_t comma = written == std::string::npos ? written : line.find(", ", written);
  return comma == std::string::npos ? line : line.substr(comma + 2);
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown CPU";
}

// A row for an option taking a comma-separated list, each part converted by `take`; `expected`
// says what the option takes when a part does not convert. `clear` empties the list first, so
// that a later option overrides an earlier one.
Option ListOption(std::string name, std::string argument, std::string help, std::string expected,
                  std::function<void()> clear, std::function<bool(std::string_view part)> take) {
  Option option{name, {}, std::move(argument), std::move(help), nullptr};
  option.apply = [name, expected, clear, take](std::string_view value) -> std::string {
    clear();
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = value.find(',', start);
      if (!take(value.substr(start, comma == std::string_view::npos ? comma : comma - start))) {
        return name + " takes " + expected + ", not '" + std::string(value) + "'";
      }
      if (comma == std::string_view::npos) return {};
      start = comma + 1;
    }
  };
  return option;
}

ProgramCommandLine CommandLineOf(Options& options) {
  ProgramCommandLine commandLine{
      "tovrel-bench",
      {},
      0,
      0,
      "Measures whole density runs of tovrel-density-cli on synthetic surveys, with each chosen\n"
      "engine, as Markdown tables.\n",
      {},
      {}};
  OptionTable& table = commandLine.options;
  table.push_back(ListOption(
      "--sizes", "N,N,...", "survey sizes in points (default 20000,100000,300000,1000000)",
      "positive whole numbers", [&options] { options.sizes.clear(); },
      [&options](std::string_view part) {
        const std::optional<std::int64_t> size = ParseWholeNumber<std::int64_t>(part);
        if (!size || *size <= 0) return false;
        options.sizes.push_back(*size);
        return true;
      }));
  table.push_back(ListOption(
      "--density", "D,...", "points per km² (default 8)", "positive numbers",
      [&options] { options.densities.clear(); },
      [&options](std::string_view part) {
        const std::optional<double> density = ParseNumber(part);
        if (!density || !(*density > 0)) return false;
        options.densities.push_back(*density);
        return true;
      }));
  table.push_back(ListOption(
      "--shape", "SHAPE,...", "square or traverse (default square)",
      "'square' or 'traverse'", [&options] { options.shapes.clear(); },
      [&options](std::string_view part) {
        if (part != "square" && part != "traverse") return false;
        options.shapes.push_back(part == "square" ? SurveyShape::kSquare : SurveyShape::kTraverse);
        return true;
      }));
  Option engine{"--engine", {}, "ENGINE", "both, index or sqlite (default both)", nullptr};
  engine.apply = [&options](std::string_view value) -> std::string {
    if (value != "both" && value != "index" && value != "sqlite") {
      return "--engine takes 'both', 'index' or 'sqlite', not '" + std::string(value) + "'";
    }
    options.engines = value;
    return {};
  };
  table.push_back(std::move(engine));
  Option radii{"--radii", {}, "INNER,OUTER", "the radii in metres (default 1000,5000)", nullptr};
  radii.apply = [&options](std::string_view value) -> std::string {
    const std::optional<std::vector<double>> numbers = ParseNumberList(value);
    if (!numbers || numbers->size() != 2 || !((*numbers)[0] >= 0) || !((*numbers)[1] >= 0)) {
      return "--radii takes two radii in metres, INNER,OUTER, not '" + std::string(value) + "'";
    }
    options.innerRadiusM = (*numbers)[0];
    options.outerRadiusM = (*numbers)[1];
    return {};
  };
  table.push_back(std::move(radii));
  table.push_back(NumberOption("--sqlite-budget", "SECONDS",
                               "CPU seconds a SQLite run may be predicted to take (default 60)",
                               options.sqliteBudgetS, 0));
  table.push_back(WholeNumberOption<std::uint64_t>("--seed", "S", "seed of the surveys (default 1)",
                                                   options.seed));
  table.push_back(TextOption("--dir", "DIR", "the folder of the files (default: a new one in /tmp)",
                             options.dir));
  return commandLine;
}

template <typename T, typename Format>
std::string JoinList(const std::vector<T>& values, Format format) {
  std::string joined;
  for (const T& value : values) {
    if (!joined.empty()) joined += ',';
    joined += format(value);
  }
  return joined;
}

std::string FormatDensity(double density) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", density);
  return text;
}

std::string FormatKm(double metres) {
  char text[32];
  std::snprintf(text, sizeof text, metres < 10000 ? "%.1f km" : "%.0f km", metres / 1000);
  return text;
}

std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

std::string ShapeName(SurveyShape shape) {
  return shape == SurveyShape::kSquare ? "square" : "traverse";
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second) return false;
  return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string_view> operands;
  if (const std::optional<int> status =
          TakeCommandLine(CommandLineOf(options), argc, argv, TOVREL_VERSION, operands)) {
    return *status;
  }
  std::sort(options.sizes.begin(), options.sizes.end());  // the SQLite budget's rule needs this
  options.sizes.erase(std::unique(options.sizes.begin(), options.sizes.end()), options.sizes.end());
  std::vector<Engine> engines;
  if (options.engines != "index") engines.push_back(Engine::Sqlite);
  if (options.engines != "sqlite") engines.push_back(Engine::Index);

  const std::string cli = ExecutableDir() + "/tovrel-density-cli";
  std::string dir = options.dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/tovrel-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("tovrel-bench: mkdtemp");
      return 1;
    }
    dir = pattern;
  }

  std::printf(
      "Reproduce: cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build"
      " && build/bin/tovrel-bench --sizes %s --density %s --shape %s --engine %s --radii %s,%s"
      " --sqlite-budget %g --seed %llu\n\n",
      JoinList(options.sizes, [](std::int64_t size) { return std::to_string(size); }).c_str(),
      JoinList(options.densities, FormatDensity).c_str(),
      JoinList(options.shapes, ShapeName).c_str(), options.engines.c_str(),
      FormatRadius(options.innerRadiusM).c_str(), FormatRadius(options.outerRadiusM).c_str(),
      options.sqliteBudgetS, static_cast<unsigned long long>(options.seed));
  std::printf("tovrel-density-cli, inner %s m, outer %s m, minimum 5; %s, %d of %ld cores\n\n",
              FormatRadius(options.innerRadiusM).c_str(),
              FormatRadius(options.outerRadiusM).c_str(), CpuModel().c_str(), UsableCpuCount(),
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "| points | points/km² | area | engine | wall time | CPU time | points/s |"
      " window rows/point | peak memory | index vs SQLite |\n");
  std::printf("|---:|---:|---:|:---|---:|---:|---:|---:|---:|---:|\n");
  std::fflush(stdout);

  std::vector<std::string> notes;
  auto note = [&notes](const std::string& text) {
    std::fprintf(stderr, "tovrel-bench: %s\n", text.c_str());
    notes.push_back(text);
  };
  bool failed = false;
  std::vector<std::string> phaseRows;  // the phase table, printed after the runs
  std::vector<std::string> phaseNames;
  for (const SurveyShape shape : options.shapes) {
    const bool traverse = shape == SurveyShape::kTraverse;
    // A traverse has its own density along the road.
    const std::vector<double> densities =
        traverse ? std::vector<double>{options.densities.front()} : options.densities;
    // The window select walks the survey's whole x strip: N^1.5 rows in a square, N^2 in a
    // traverse.
    const double sqliteExponent = traverse ? 2 : 1.5;
    for (const double density : densities) {
      std::int64_t lastSqlitePoints = 0;  // the SQLite engine's last measured run at this density
      double lastSqliteS = 0;             // its CPU time
      for (const std::int64_t size : options.sizes) {
        SurveyPlan plan;
        plan.points = size;
        plan.seed = options.seed;
        plan.pointsPerKm2 = density;
        plan.shape = shape;
        const std::string densityText = traverse ? "100/km" : FormatDensity(density);
        const std::string base = dir + "/survey_" +
                                 (traverse ? "traverse" : FormatDensity(density)) + "_" +
                                 std::to_string(size);
        const std::string pointFile = base + ".txt";
        std::FILE* out = std::fopen(pointFile.c_str(), "w");
        if (out == nullptr || !WriteSurvey(plan, out) || std::fclose(out) != 0) {
          std::fprintf(stderr, "tovrel-bench: cannot write %s\n", pointFile.c_str());
          return 1;
        }
        double widthM = 0;
        double heightM = 0;
        SurveyExtentM(plan, widthM, heightM);
        const std::int64_t windowRows = CountWindowRows(pointFile, options.outerRadiusM);
        ForgetOwnPeakMemory();
        const std::string label =
            std::to_string(size) + (traverse ? " points along a traverse"
                                             : " points at " + FormatDensity(density) + " per km²");
        double sqliteS = 0;  // wall time of this size's SQLite run, 0 when it did not run
        std::vector<std::string> resultFiles;
        bool keep = false;  // the survey and the result files, for a look after a failure
        for (const Engine engine : engines) {
          if (engine == Engine::Sqlite && lastSqlitePoints > 0) {
            const double predictedS =
                lastSqliteS *
                std::pow(static_cast<double>(size) / lastSqlitePoints, sqliteExponent);
            if (predictedS > options.sqliteBudgetS) {
              char text[160];
              std::snprintf(text, sizeof text,
                            "SQLite skipped at %s: about %.0f s of CPU time predicted, over the "
                            "budget of %g s",
                            label.c_str(), predictedS, options.sqliteBudgetS);
              note(text);
              continue;
            }
          }
          const std::string stem = base + "_" + EngineOption(engine);
          std::fprintf(stderr, "tovrel-bench: running %s, %s (the benchmark holds %.1f MiB) ...\n",
                       label.c_str(), EngineName(engine), OwnResidentKiB() / 1024.0);
          const double cpuLimitS = engine == Engine::Sqlite
                                       ? 2 * options.sqliteBudgetS
                                       : std::numeric_limits<double>::infinity();
          const Measurement m = RunCompanion(cli, engine, pointFile, stem + "_tovrel.dat",
                                             stem + "_summary.txt", options, cpuLimitS);
          if (m.timedOut) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "SQLite stopped at %s after %.1f s of CPU time, twice the budget",
                          label.c_str(), m.cpuSeconds);
            note(text);
            std::remove((stem + "_tovrel.dat").c_str());
            std::remove((stem + "_summary.txt").c_str());
            lastSqlitePoints = size;  // later sizes are predicted from this run's time at least
            lastSqliteS = m.cpuSeconds;
            continue;
          }
          if (m.status != 0) {
            std::fprintf(stderr, "tovrel-bench: the %s run on %s ended with status %d\n",
                         EngineName(engine), pointFile.c_str(), m.status);
            failed = true;
            keep = true;
            continue;
          }
          resultFiles.push_back(stem + "_tovrel.dat");
          const std::string summary = SummaryFigures(stem + "_summary.txt");
          std::remove((stem + "_summary.txt").c_str());
          if (engine == Engine::Sqlite) {
            sqliteS = m.seconds;
            lastSqlitePoints = size;
            lastSqliteS = m.cpuSeconds;
          }
          char speedUp[32] = "";
          if (engine == Engine::Index && sqliteS > 0) {
            const double ratio = sqliteS / m.seconds;
            std::snprintf(speedUp, sizeof speedUp, ratio < 10 ? "%.1f×" : "%.0f×", ratio);
          }
          std::printf(
              "| %lld | %s | %s x %s | %s | %.2f s | %.2f s | %.0f | %.0f | %.1f MiB | %s "
              "|\n",
              static_cast<long long>(size), densityText.c_str(), FormatKm(widthM).c_str(),
              FormatKm(heightM).c_str(), EngineName(engine), m.seconds, m.cpuSeconds,
              size / m.seconds, static_cast<double>(windowRows) / size, m.peakKiB / 1024.0,
              speedUp);
          std::fflush(stdout);
          std::string phaseRow = "| " + std::to_string(size) + " | " + densityText + " | " +
                                 EngineName(engine) + " | " + FormatSeconds(m.seconds) + " |";
          for (const auto& [name, seconds] : m.phases) {
            if (std::find(phaseNames.begin(), phaseNames.end(), name) == phaseNames.end()) {
              phaseNames.push_back(name);
            }
            phaseRow += " " + FormatSeconds(seconds) + " |";
          }
          phaseRows.push_back(phaseRow);
          note(label + ", " + EngineName(engine) + ": " + summary);
        }
        if (resultFiles.size() == 2) {
          if (SameBytes(resultFiles[0], resultFiles[1])) {
            note(label + ": the result files of both engines are identical");
          } else {
            note(label + ": THE RESULT FILES OF THE ENGINES DIFFER (kept in " + dir + ")");
            failed = true;
            keep = true;
          }
        }
        if (!keep) {
          for (const std::string& file : resultFiles) std::remove(file.c_str());
          std::remove(pointFile.c_str());
        }
      }
    }
  }
  std::printf("\n| points | points/km² | engine | wall time |");
  for (const std::string& name : phaseNames) std::printf(" %s |", name.c_str());
  std::printf("\n|---:|---:|:---|---:|");
  for (std::size_t i = 0; i < phaseNames.size(); ++i) std::printf("---:|");
  std::printf("\n");
  for (const std::string& row : phaseRows) std::printf("%s\n", row.c_str());
  std::printf("\n");
  for (const std::string& text : notes) std::printf("- %s\n", text.c_str());
  if (options.dir.empty() && !failed) rmdir(dir.c_str());
  return failed ? 1 : 0;
}
