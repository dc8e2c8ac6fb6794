/*
 * Starts the companion as a child with its output and error streams sent to files, polls it until
 * it ends or passes its CPU limit, and fills a CompanionMeasurement. While the child runs, its CPU
 * time is read from /proc; the final figures come from the wait that reaps it. The phases are read
 * last, from the error file, which is then removed. The other functions format radii and read or
 * reset the benchmark's own memory figures.
 */
#include "bench/companion_run.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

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
    // The last ": " parts name from time: "tovrel-density-cli: sort: 1.25 s" gives "sort" and
    // 1.25. With none after the 20-character prefix, the search finds the prefix's own at 18 and
    // the line is skipped.
    const std::size_t colon = line.rfind(": ");
    if (colon < prefix.size()) continue;
    phases.emplace_back(line.substr(prefix.size(), colon - prefix.size()),
                        std::strtod(line.c_str() + colon + 2, nullptr));
  }
  return phases;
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
  // At 100 ticks a second, 250 ticks of user and 50 of system time make 3 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

CompanionMeasurement RunCompanion(const CompanionRunSettings& settings) {
  const std::string& cli = settings.cli;
  const std::string& summaryPath = settings.summaryPath;
  CompanionMeasurement m;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, summaryPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string phasesPath = summaryPath + ".phases";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, phasesPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{cli,
                                settings.pointFile,
                                settings.resultFile,
                                "--quiet",
                                "--engine",
                                settings.engine,
                                "--inner",
                                FormatRadius(settings.innerRadiusM),
                                "--outer",
                                FormatRadius(settings.outerRadiusM),
                                "--phase-times"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must therefore stay unchanged until the
  // spawn; a null pointer ends the list.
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
    if (ChildCpuSeconds(pid) > settings.cpuLimitS) {
      kill(pid, SIGKILL);
      // This wait blocks until the killed child is reaped and fills status and usage, so its
      // figures are reported too; SIGKILL (9) becomes status 137 below.
      wait4(pid, &status, 0, &usage);
      m.timedOut = true;
      break;
    }
    usleep(50000);  // 50 ms: small against the runs measured
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);

  m.seconds = std::chrono::duration<double>(end - start).count();
  // Whole seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1 +
  // 1,300,000 / 1e6 = 2.3 s.
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKiB = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.phases = ReadPhaseTimes(phasesPath);
  std::remove(phasesPath.c_str());
  return m;
}

std::string FormatRadius(double metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", metres);
  return text;
}

long OwnResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // strtol skips the blanks after the label and stops at the unit; when no line has the label,
    // the result is 0.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

void ForgetOwnPeakMemory() {
  // Trimming comes first, since the reset takes the resident size of that moment as the new peak.
  malloc_trim(0);
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";  // resets the peak resident set size (Linux 4.0 and later)
}

