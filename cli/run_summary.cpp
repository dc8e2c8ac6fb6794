#include "cli/run_summary.h"

#include <cstdio>

std::string SummaryLine(const std::string& resultFile, std::int64_t pointsWritten,
                        const std::vector<double>& dOfPassed, bool stopped,
                        const std::vector<double>& seOfPassed, std::int64_t undefinedPoints) {
  std::string line = stopped ? "Stopped: " : "";
  line += std::to_string(pointsWritten) + " points written to " + resultFile + ", " +
          std::to_string(dOfPassed.size()) + " passed their minimum";
  if (undefinedPoints > 0) line += ", " + std::to_string(undefinedPoints) + " undefined";
  if (const auto quartiles = ComputeQuartiles(dOfPassed)) {
    // The classic numeric locale is in force, so the numbers use '.' like the result file.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "; d: median %.3f, quartiles %.3f and %.3f",
                  quartiles->median, quartiles->lower, quartiles->upper);
    line += numbers;
  }
  if (const auto quartiles = ComputeQuartiles(seOfPassed)) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "; se(d): median %.3f", quartiles->median);
    line += numbers;
  }
  return line;
}
