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

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/usable_cpus.h"
#include "bench/companion_run.h"
#include "examples/survey_generator.h"
#include "options/option_values.h"
#include "options/program_command_line.h"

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


// The lines printed before the runs: how to reproduce them, the machine, the main table's head.
void PrintPreamble(const Options& options) {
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
}

// What the benchmark prints after the main table: the wall time of each phase of every run, and
// its notes; and whether a run failed.
class BenchReport {
 public:
  // A note, on standard error at once and listed at the end.
  void Note(const std::string& text) {
    std::fprintf(stderr, "tovrel-bench: %s\n", text.c_str());
    notes_.push_back(text);
  }

  void AddPhases(std::int64_t size, const std::string& densityText, Engine engine,
                 const CompanionMeasurement& m) {
    std::string phaseRow = "| " + std::to_string(size) + " | " + densityText + " | " +
                           EngineName(engine) + " | " + FormatSeconds(m.seconds) + " |";
    for (const auto& [name, seconds] : m.phases) {
      if (std::find(phaseNames_.begin(), phaseNames_.end(), name) == phaseNames_.end()) {
        phaseNames_.push_back(name);
      }
      phaseRow += " " + FormatSeconds(seconds) + " |";
    }
    phaseRows_.push_back(phaseRow);
  }

  void PrintPhasesAndNotes() const {
    std::printf("\n| points | points/km² | engine | wall time |");
    for (const std::string& name : phaseNames_) std::printf(" %s |", name.c_str());
    std::printf("\n|---:|---:|:---|---:|");
    for (std::size_t i = 0; i < phaseNames_.size(); ++i) std::printf("---:|");
    std::printf("\n");
    for (const std::string& row : phaseRows_) std::printf("%s\n", row.c_str());
    std::printf("\n");
    for (const std::string& text : notes_) std::printf("- %s\n", text.c_str());
  }

  bool failed = false;

 private:
  std::vector<std::string> notes_;
  std::vector<std::string> phaseRows_;
  std::vector<std::string> phaseNames_;  // in the order the runs first report them
};

// The SQLite engine's last measured run at one shape and density, from which its CPU time at a
// larger size is predicted.
struct SqliteBudget {
  // The window select walks the survey's whole x strip: N^1.5 rows in a square, N^2 in a
  // traverse.
  double exponent = 1.5;
  std::int64_t lastPoints = 0;  // 0 before the first run
  double lastS = 0;             // its CPU time

  std::optional<double> PredictedS(std::int64_t size) const {
    if (lastPoints == 0) return std::nullopt;
    return lastS * std::pow(static_cast<double>(size) / lastPoints, exponent);
  }
};

// One survey of the benchmark, written, and what its rows show of it.
struct BenchSurvey {
  std::int64_t size = 0;
  std::string densityText;  // as its rows show it
  std::string label;        // as the notes name it
  std::string base;         // its files' path without their endings
  std::string pointFile;
  double widthM = 0;
  double heightM = 0;
  std::int64_t windowRows = 0;
  double sqliteS = 0;  // wall time of its SQLite run, 0 when that did not run
};

enum class RunEnd { kDone, kSkipped, kFailed };

// One engine's run on `survey`: its row of the main table, its phases and its summary as a note;
// a SQLite run predicted over the budget is skipped and one stopped at twice the budget noted.
// kDone leaves its result file at `<survey.base>_<engine>_tovrel.dat`.
RunEnd MeasureEngine(Engine engine, BenchSurvey& survey, const Options& options,
                     const std::string& cli, SqliteBudget& sqlite, BenchReport& report) {
  if (engine == Engine::Sqlite) {
    if (const std::optional<double> predictedS = sqlite.PredictedS(survey.size);
        predictedS && *predictedS > options.sqliteBudgetS) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "SQLite skipped at %s: about %.0f s of CPU time predicted, over the "
                    "budget of %g s",
                    survey.label.c_str(), *predictedS, options.sqliteBudgetS);
      report.Note(text);
      return RunEnd::kSkipped;
    }
  }
  const std::string stem = survey.base + "_" + EngineOption(engine);
  std::fprintf(stderr, "tovrel-bench: running %s, %s (the benchmark holds %.1f MiB) ...\n",
               survey.label.c_str(), EngineName(engine), OwnResidentKiB() / 1024.0);
  CompanionRunSettings run;
  run.cli = cli;
  run.engine = EngineOption(engine);
  run.pointFile = survey.pointFile;
  run.resultFile = stem + "_tovrel.dat";
  run.summaryPath = stem + "_summary.txt";
  run.innerRadiusM = options.innerRadiusM;
  run.outerRadiusM = options.outerRadiusM;
  run.cpuLimitS = engine == Engine::Sqlite ? 2 * options.sqliteBudgetS
                                           : std::numeric_limits<double>::infinity();
  const CompanionMeasurement m = RunCompanion(run);
  if (m.timedOut) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "SQLite stopped at %s after %.1f s of CPU time, twice the budget",
                  survey.label.c_str(), m.cpuSeconds);
    report.Note(text);
    std::remove(run.resultFile.c_str());
    std::remove(run.summaryPath.c_str());
    sqlite.lastPoints = survey.size;  // later sizes are predicted from this run's time at least
    sqlite.lastS = m.cpuSeconds;
    return RunEnd::kSkipped;
  }
  if (m.status != 0) {
    std::fprintf(stderr, "tovrel-bench: the %s run on %s ended with status %d\n",
                 EngineName(engine), survey.pointFile.c_str(), m.status);
    report.failed = true;
    return RunEnd::kFailed;
  }
  const std::string summary = SummaryFigures(run.summaryPath);
  std::remove(run.summaryPath.c_str());
  if (engine == Engine::Sqlite) {
    survey.sqliteS = m.seconds;
    sqlite.lastPoints = survey.size;
    sqlite.lastS = m.cpuSeconds;
  }
  char speedUp[32] = "";
  if (engine == Engine::Index && survey.sqliteS > 0) {
    const double ratio = survey.sqliteS / m.seconds;
    std::snprintf(speedUp, sizeof speedUp, ratio < 10 ? "%.1f×" : "%.0f×", ratio);
  }
  const std::int64_t size = survey.size;
  std::printf(
      "| %lld | %s | %s x %s | %s | %.2f s | %.2f s | %.0f | %.0f | %.1f MiB | %s "
      "|\n",
      static_cast<long long>(size), survey.densityText.c_str(), FormatKm(survey.widthM).c_str(),
      FormatKm(survey.heightM).c_str(), EngineName(engine), m.seconds, m.cpuSeconds,
      size / m.seconds, static_cast<double>(survey.windowRows) / size, m.peakKiB / 1024.0,
      speedUp);
  std::fflush(stdout);
  report.AddPhases(size, survey.densityText, engine, m);
  report.Note(survey.label + ", " + EngineName(engine) + ": " + summary);
  return RunEnd::kDone;
}

// Writes the survey of `size` points of `shape` at `density`, runs each engine on it and compares
// their result files; removes its files unless a run failed or the files differ. False when the
// survey cannot be written.
bool MeasureSurvey(SurveyShape shape, double density, std::int64_t size, const Options& options,
                   const std::vector<Engine>& engines, const std::string& cli,
                   const std::string& dir, SqliteBudget& sqlite, BenchReport& report) {
  const bool traverse = shape == SurveyShape::kTraverse;
  SurveyPlan plan;
  plan.points = size;
  plan.seed = options.seed;
  plan.pointsPerKm2 = density;
  plan.shape = shape;
  BenchSurvey survey;
  survey.size = size;
  survey.densityText = traverse ? "100/km" : FormatDensity(density);
  survey.base = dir + "/survey_" + (traverse ? "traverse" : FormatDensity(density)) + "_" +
                std::to_string(size);
  survey.pointFile = survey.base + ".txt";
  std::FILE* out = std::fopen(survey.pointFile.c_str(), "w");
  if (out == nullptr || !WriteSurvey(plan, out) || std::fclose(out) != 0) {
    std::fprintf(stderr, "tovrel-bench: cannot write %s\n", survey.pointFile.c_str());
    return false;
  }
  SurveyExtentM(plan, survey.widthM, survey.heightM);
  survey.windowRows = CountWindowRows(survey.pointFile, options.outerRadiusM);
  // The count of window rows at a million points takes some 100 MiB, which would count as the
  // next child's peak.
  ForgetOwnPeakMemory();
  survey.label = std::to_string(size) + (traverse ? " points along a traverse"
                                                  : " points at " + FormatDensity(density) +
                                                        " per km²");
  std::vector<std::string> resultFiles;
  bool keep = false;  // the survey and the result files, for a look after a failure
  for (const Engine engine : engines) {
    switch (MeasureEngine(engine, survey, options, cli, sqlite, report)) {
      case RunEnd::kDone:
        resultFiles.push_back(survey.base + "_" + EngineOption(engine) + "_tovrel.dat");
        break;
      case RunEnd::kFailed:
        keep = true;
        break;
      case RunEnd::kSkipped:
        break;
    }
  }
  if (resultFiles.size() == 2) {
    if (SameBytes(resultFiles[0], resultFiles[1])) {
      report.Note(survey.label + ": the result files of both engines are identical");
    } else {
      report.Note(survey.label + ": THE RESULT FILES OF THE ENGINES DIFFER (kept in " + dir + ")");
      report.failed = true;
      keep = true;
    }
  }
  if (!keep) {
    for (const std::string& file : resultFiles) std::remove(file.c_str());
    std::remove(survey.pointFile.c_str());
  }
  return true;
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

  PrintPreamble(options);
  BenchReport report;
  for (const SurveyShape shape : options.shapes) {
    const bool traverse = shape == SurveyShape::kTraverse;
    // A traverse has its own density along the road.
    const std::vector<double> densities =
        traverse ? std::vector<double>{options.densities.front()} : options.densities;
    for (const double density : densities) {
      SqliteBudget sqlite;
      sqlite.exponent = traverse ? 2 : 1.5;
      for (const std::int64_t size : options.sizes) {
        if (!MeasureSurvey(shape, density, size, options, engines, cli, dir, sqlite, report)) {
          return 1;
        }
      }
    }
  }
  report.PrintPhasesAndNotes();
  if (options.dir.empty() && !report.failed) rmdir(dir.c_str());
  return report.failed ? 1 : 0;
}
