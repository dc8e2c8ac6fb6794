// tovrel-estimate-bench: the cost per row of the disk-and-ring estimate alone, without the point
// file, the point table or the result file.
//
//   build/bin/tovrel-estimate-bench [--rows 50000000] [--seed S] [--reference | --add-rows]
//
// Makes 1000 windows of 218 rows (the mean window of the example's point density at the default
// radii: a square of 10 km around the point, inner radius 1000 m, outer radius 5000 m, minimum 5)
// with survey-like values, and runs DiskRingEstimate over them again and again until the given
// count of rows has been added. Reports nanoseconds per row (Add) and per point (Finish
// included) in CPU time of the thread, the best of five rounds, so that other programs on a busy
// machine disturb the figures less. --reference times ReferenceAdd, the extended arithmetic
// that Add reproduces, instead of Add; --add-rows times AddRows, the index engine's Add of a
// whole window. Not a test: the figures depend on the machine.

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "density/disk_ring_estimate.h"
#include "options/option_values.h"
#include "options/program_command_line.h"

namespace {

constexpr int kWindows = 1000;
constexpr int kRowsPerWindow = 218;

struct Window {
  double x, y;
  std::vector<NeighbourRow> rows;
};

std::vector<Window> MakeWindows(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Window> windows(kWindows);
  for (Window& window : windows) {
    window.x = 500000 + 50000 * unit(random);
    window.y = 5400000 + 50000 * unit(random);
    for (int i = 0; i < kRowsPerWindow; ++i) {
      const double nte = 20 + 15 * unit(random);
      window.rows.push_back({window.x - 5000 + 10000 * unit(random),
                             window.y - 5000 + 10000 * unit(random), nte,
                             2.67 * nte + 40 + unit(random), 0.2 * unit(random) - 0.1});
    }
  }
  return windows;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t rows = 50000000;
  std::uint64_t seed = 1;
  bool reference = false;
  bool addRows = false;
  ProgramCommandLine commandLine{
      "tovrel-estimate-bench",
      {},
      0,
      0,
      "Times the disk-and-ring estimate alone over 1000 windows of 218 rows: nanoseconds per row\n"
      "and per point, CPU time of the thread, the best of five rounds.\n",
      {WholeNumberOption<std::int64_t>("--rows", "N",
                                       "rows to add in each round (default 50000000)", rows, 1),
       WholeNumberOption<std::uint64_t>("--seed", "S", "seed of the windows' values (default 1)",
                                        seed),
       FlagOption("--reference", "time ReferenceAdd, the extended arithmetic, instead of Add",
                  reference),
       FlagOption("--add-rows", "time AddRows, the index engine's Add of a whole window", addRows)},
      {[&](const std::vector<std::string_view>&) {
        return reference && addRows ? "--reference and --add-rows exclude each other"
                                    : std::string();
      }}};
  std::vector<std::string_view> operands;
  if (const std::optional<int> status = TakeCommandLine(commandLine, argc, argv, TOVREL_VERSION,
                                                        operands)) {
    return *status;
  }
  const std::vector<Window> windows = MakeWindows(seed);
  std::vector<std::vector<const NeighbourRow*>> pointers(windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    for (const NeighbourRow& row : windows[w].rows) pointers[w].push_back(&row);
  }
  std::vector<const NeighbourRow*> scratch;
  const std::int64_t points = rows / kRowsPerWindow;

  double best = 1e300;
  double checksum = 0;  // keeps the estimates from being optimised away
  for (int round = 0; round < 5; ++round) {
    const double start = ThreadCpuSeconds();
    for (std::int64_t p = 0; p < points; ++p) {
      const Window& window = windows[static_cast<std::size_t>(p % kWindows)];
      DiskRingEstimate estimate(window.x, window.y, 1000, 5000, 5);
      if (addRows) {
        estimate.AddRows(pointers[static_cast<std::size_t>(p % kWindows)], scratch);
      } else if (reference) {
        for (const NeighbourRow& row : window.rows) estimate.ReferenceAdd(row);
      } else {
        for (const NeighbourRow& row : window.rows) estimate.Add(row);
      }
      checksum += estimate.Finish().d;
    }
    const double seconds = ThreadCpuSeconds() - start;
    if (seconds < best) best = seconds;
  }
  const double perPoint = best * 1e9 / static_cast<double>(points);
  std::printf("%s: %lld points of %d rows: %.2f ns per row, %.1f ns per point (checksum %.6g)\n",
              addRows ? "AddRows" : reference ? "ReferenceAdd" : "Add", static_cast<long long>(points), kRowsPerWindow,
              perPoint / kRowsPerWindow, perPoint, checksum);
  return 0;
}
