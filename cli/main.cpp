// tovrel-density-cli: the density run from a terminal or a script.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/cli_run.h"
#include "console/interrupt.h"
#include "base/run_memory.h"

int main(int argc, char** argv) {
  // The user's locale for the C library's texts (the causes of file errors), but the classic
  // numeric locale, so that every number written as text uses '.'.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  InstallInterruptHandler();
  GrowHeapsInLargeSteps();

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return RunCli(arguments, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
