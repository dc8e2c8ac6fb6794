#include "cli/run_summary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// The value at fraction `q` of the sorted sample, between its two nearest order statistics.
double Quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[above] - sorted[below]);
}

}  // namespace

std::optional<Quartiles> ComputeQuartiles(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  return Quartiles{Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75)};
}

std::string SummaryLine(const std::string& resultFile, std::int64_t pointsWritten,
                        const std::vector<double>& dOfPassed, bool stopped,
                        const std::vector<double>& seOfPassed) {
  std::string line = stopped ? "Stopped: " : "";
  line += std::to_string(pointsWritten) + " points written to " + resultFile + ", " +
          std::to_string(dOfPassed.size()) + " passed their minimum";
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
