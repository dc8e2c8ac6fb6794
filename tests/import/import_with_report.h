#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_run.h"

// The importer's run of `arguments` (its standard output the test's), its report on the error
// stream kept whole in `report`; the exit status.
inline int ImportWithReport(const std::vector<std::string>& arguments, std::string& report) {
  std::FILE* const err = std::tmpfile();
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const int status = RunImport(views, stdout, err);
  std::rewind(err);
  report.clear();
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, err)) > 0;) {
    report.append(buffer, count);
  }
  std::fclose(err);
  return status;
}
