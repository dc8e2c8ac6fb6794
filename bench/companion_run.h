#pragma once

#include <string>
#include <utility>
#include <vector>

// One run of tovrel-density-cli measured from outside, in a child process: its wall time, its CPU
// time (all threads), its peak resident memory and the wall time of each of its phases, as the
// density benchmark (density_bench.cpp) reports them.

struct CompanionRunSettings {
  std::string cli;          // the companion's executable
  std::string engine;       // its --engine: "sqlite" or "index"
  std::string pointFile;
  std::string resultFile;
  std::string summaryPath;  // where its standard output (the summary) goes
  double innerRadiusM = 1000;
  double outerRadiusM = 5000;
  // A run that has used more CPU time than this is killed.
  double cpuLimitS = 0;
};

struct CompanionMeasurement {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the run: less sensitive to other load
  long peakKiB = 0;
  int status = 0;         // the exit status; 128 + the signal for a run that a signal ended
  bool timedOut = false;  // killed at the CPU limit (status 128 + SIGKILL)
  std::vector<std::pair<std::string, double>> phases;  // name and wall time in seconds
};

// Runs the companion quietly on `settings.pointFile` with the engine and radii of `settings` and
// --phase-times, polling it every 50 ms, and measures it; its phases are read from its error
// stream, kept beside the summary until then. Ends the benchmark (status 1) when the child cannot
// be started.
CompanionMeasurement RunCompanion(const CompanionRunSettings& settings);

// A radius as the companion's --inner and --outer take it.
std::string FormatRadius(double metres);

// The benchmark's own resident memory.
long OwnResidentKiB();

// A child made by posix_spawn shares the benchmark's memory until it executes the companion, and
// the kernel counts the benchmark's peak resident memory up to then as the child's peak too: hands
// the benchmark's free memory back to the system and resets its own peak to its present resident
// memory, so that a child's peak is its own.
void ForgetOwnPeakMemory();
