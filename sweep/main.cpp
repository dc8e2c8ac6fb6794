// tovrel-density-sweep: the density run at several radius pairs, from a terminal or a script.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/interrupt.h"
#include "base/run_memory.h"
#include "sweep/sweep_run.h"

int main(int argc, char** argv) {
  // The user's locale for the C library's texts, the classic numeric locale for every number.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  InstallInterruptHandler();
  GrowHeapsInLargeSteps();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return RunSweep(arguments, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
