// tovrel-density-import: a station table into the point file of the density run.

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "files/interrupt.h"
#include "import/import_run.h"

int main(int argc, char** argv) {
  // The user's locale for the C library's texts (the causes of file errors), but the classic
  // numeric locale, so that every number written as text uses '.'.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  InstallInterruptHandler();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return RunImport(arguments, stdout, stderr);
}
