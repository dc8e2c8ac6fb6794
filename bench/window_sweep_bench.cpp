// tovrel-window-sweep-bench: times the window's sweep of one point file.
//
//   build/bin/tovrel-window-sweep-bench POINT_FILE [--rounds 1]
//   /usr/bin/time -f "%M KB" build/bin/tovrel-window-sweep-bench POINT_FILE
//
// Runs the sweep that the window's Sweep... runs (app/sweep_task.h: the sweep's defaults, the
// columns A to F, a minimum of 5 and '.' as the decimal separator), without the dialog, and prints
// its notes (the station spacing and the suggestion) and the wall time of each round; the peak
// memory of the process, which /usr/bin/time gives, is that of the window's sweep beside a few MiB
// of the program's own. Not a test: the figures depend on the machine and its load.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sweep_task.h"
#include "options/option_values.h"
#include "options/program_command_line.h"

int main(int argc, char** argv) {
  int rounds = 1;
  const ProgramCommandLine commandLine{
      "tovrel-window-sweep-bench",
      "POINT_FILE",
      1,
      1,
      "Times the window's sweep of POINT_FILE (columns A to F, minimum 5, '.' as the decimal\n"
      "separator) without its dialog.\n",
      {WholeNumberOption<int>("--rounds", "N", "sweeps one after another (default 1)", rounds, 1)},
      {}};
  std::vector<std::string_view> operands;
  if (const std::optional<int> status =
          TakeCommandLine(commandLine, argc, argv, TOVREL_VERSION, operands)) {
    return *status;
  }
  std::setlocale(LC_NUMERIC, "C");
  RunSettings settings;
  settings.pointFilePath = std::string(operands.front());
  settings.columns = {0, 1, 2, 3, 4, 5};
  settings.minCount = 5;
  settings.decimalSeparator = '.';
  for (int round = 1; round <= rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    SweepTaskOutcome outcome;
    try {
      outcome = RunSweepTask(settings, [](double) { return true; });
    } catch (const std::exception& error) {
      std::fprintf(stderr, "tovrel-window-sweep-bench: %s\n", error.what());
      return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (round == 1) std::printf("%zu pairs\n%s", outcome.pairs.size(), outcome.notes.c_str());
    std::printf("round %d: %.2f s\n", round, seconds);
  }
  return 0;
}
