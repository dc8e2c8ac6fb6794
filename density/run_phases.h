#pragma once

#include <array>
#include <chrono>
#include <cstddef>

// Where the time of a run goes, for measuring it. A run given no RunPhaseTimes reads no clock.
enum class RunPhase : std::size_t {
  kPass1ReadParse,  // pass 1: reading and parsing the lines (on the thread that reads ahead)
  kInsert,          // pass 1: putting the rows into the point table and committing
  kIndexBuild,      // the point index from the loaded table
  kPass2Read,       // pass 2: reading and parsing the lines (on the thread that reads ahead)
  kEstimates,       // pass 2: the calling thread computing or awaiting the estimates and lines
  kWrite,           // pass 2: the result lines' bytes into the result file
  kHostCalls,       // pass 2: the host's calls after each line (progress, messages, Stop)
  kPass1,           // pass 1 as a whole, wall time
  kPass2,           // pass 2 as a whole with the index build, wall time
};

inline constexpr std::size_t kRunPhaseCount = 9;

// The name a report gives the phase.
constexpr const char* RunPhaseName(RunPhase phase) {
  constexpr const char* kNames[kRunPhaseCount] = {"pass 1 read and parse",
                                                  "insert",
                                                  "index build",
                                                  "pass 2 read",
                                                  "estimates",
                                                  "write",
                                                  "host calls",
                                                  "pass 1",
                                                  "pass 2"};
  return kNames[static_cast<std::size_t>(phase)];
}

// The wall time spent in each phase. Each phase is timed by one thread only, and the run has
// ended every thread it started before it returns, so the caller reads the sums after the run.
struct RunPhaseTimes {
  std::array<std::chrono::steady_clock::duration, kRunPhaseCount> spent{};

  std::chrono::steady_clock::duration& operator[](RunPhase phase) {
    return spent[static_cast<std::size_t>(phase)];
  }
  double Seconds(RunPhase phase) const {
    return std::chrono::duration<double>(spent[static_cast<std::size_t>(phase)]).count();
  }
};

// Adds the time of its own life to a phase of `times`; nothing at all when `times` is null.
class PhaseTimer {
 public:
  PhaseTimer(RunPhaseTimes* times, RunPhase phase) noexcept : times_(times), phase_(phase) {
    if (times_ != nullptr) start_ = std::chrono::steady_clock::now();
  }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;
  ~PhaseTimer() {
    if (times_ != nullptr) (*times_)[phase_] += std::chrono::steady_clock::now() - start_;
  }

 private:
  RunPhaseTimes* times_;
  RunPhase phase_;
  std::chrono::steady_clock::time_point start_;
};
