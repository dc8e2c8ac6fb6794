// tovrel-bench: measures whole density runs of tovrel-density-cli on synthetic surveys.
//
//   build/bin/tovrel-bench [--sizes 20000,100000,300000] [--seed S] [--dir DIR]
//
// For every size it writes a survey with the example's point density (2.2 points per km², so
// larger surveys cover larger areas; see examples/survey_generator.h), runs the companion on it at
// the default radii (inner 1000 m, outer 5000 m, minimum 5) in a child process, and reports the
// wall time (and CPU time) of the run, points per second, neighbour rows per second (rows that the
// window queries of pass 2 return, counted here from the survey itself) and the child's peak
// resident memory. Not a test: the figures depend on the machine.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "examples/survey_generator.h"

extern char** environ;

namespace {

constexpr double kOuterRadiusM = 5000;

struct Options {
  std::vector<std::int64_t> sizes{20000, 100000, 300000};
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
std::int64_t CountWindowRows(const std::string& path) {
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
      cells[{std::lround(std::floor(p.first / kOuterRadiusM)),
             std::lround(std::floor(p.second / kOuterRadiusM))}]
          .push_back(p);
    }
  }
  std::int64_t rows = 0;
  for (const auto& p : points) {
    const long cx = std::lround(std::floor(p.first / kOuterRadiusM));
    const long cy = std::lround(std::floor(p.second / kOuterRadiusM));
    for (long i = cx - 1; i <= cx + 1; ++i) {
      for (long j = cy - 1; j <= cy + 1; ++j) {
        const auto cell = cells.find({i, j});
        if (cell == cells.end()) continue;
        for (const auto& q : cell->second) {
          if (std::fabs(q.first - p.first) <= kOuterRadiusM &&
              std::fabs(q.second - p.second) <= kOuterRadiusM) {
            ++rows;
          }
        }
      }
    }
  }
  return rows;
}

// Runs the companion quietly; its summary goes to `summaryPath`.
Measurement RunCompanion(const std::string& cli, const std::string& pointFile,
                         const std::string& resultFile, const std::string& summaryPath) {
  Measurement m;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, summaryPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{cli, pointFile, resultFile, "--quiet"};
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
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);

  m.seconds = std::chrono::duration<double>(end - start).count();
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKiB = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown CPU";
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (argument == "--sizes") {
      options.sizes.clear();
      std::size_t start = 0;
      while (start <= value.size()) {
        const std::size_t comma = value.find(',', start);
        const std::string part = value.substr(start, comma - start);
        char* end = nullptr;
        const long long size = std::strtoll(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || size <= 0) return false;
        options.sizes.push_back(size);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (argument == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (argument == "--dir") {
      options.dir = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs("Usage: tovrel-bench [--sizes N,N,...] [--seed S] [--dir DIR]\n", stderr);
    return 2;
  }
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

  std::string sizes;
  for (const std::int64_t size : options.sizes) {
    if (!sizes.empty()) sizes += ',';
    sizes += std::to_string(size);
  }
  std::printf(
      "Reproduce: cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build "
      "build && build/bin/tovrel-bench --sizes %s --seed %llu\n",
      sizes.c_str(), static_cast<unsigned long long>(options.seed));
  std::printf("tovrel-density-cli, inner 1000 m, outer 5000 m, minimum 5; %s, %ld cores\n",
              CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "| points | area | wall time | CPU time | points/s | window rows/point | rows/s |"
      " peak memory |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::fflush(stdout);
  bool failed = false;
  for (const std::int64_t size : options.sizes) {
    SurveyPlan plan;
    plan.points = size;
    plan.seed = options.seed;
    const std::string base = dir + "/survey_" + std::to_string(size);
    const std::string pointFile = base + ".txt";
    std::FILE* out = std::fopen(pointFile.c_str(), "w");
    if (out == nullptr || !WriteSurvey(plan, out) || std::fclose(out) != 0) {
      std::fprintf(stderr, "tovrel-bench: cannot write %s\n", pointFile.c_str());
      return 1;
    }
    Measurement m = RunCompanion(cli, pointFile, base + "_tovrel.dat", base + "_summary.txt");
    m.points = size;
    m.sideKm = SurveySideM(plan) / 1000;
    m.windowRows = CountWindowRows(pointFile);
    if (m.status != 0) {
      std::fprintf(stderr, "tovrel-bench: the run on %s ended with status %d\n", pointFile.c_str(),
                   m.status);
      failed = true;
      continue;
    }
    std::printf("| %lld | %.0f km x %.0f km | %.2f s | %.2f s | %.0f | %.0f | %.3g | %.1f MiB |\n",
                static_cast<long long>(m.points), m.sideKm, m.sideKm, m.seconds, m.cpuSeconds,
                m.points / m.seconds, static_cast<double>(m.windowRows) / m.points,
                m.windowRows / m.seconds, m.peakKiB / 1024.0);
    std::printf("  %s\n", ReadFirstLine(base + "_summary.txt").c_str());
    std::fflush(stdout);
    std::remove(pointFile.c_str());
    std::remove((base + "_tovrel.dat").c_str());
    std::remove((base + "_summary.txt").c_str());
  }
  if (options.dir.empty()) rmdir(dir.c_str());
  return failed ? 1 : 0;
}
