#include "results/result_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

double SortedQuantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return InterpolateBetween(sorted[below], sorted[above], fraction);
}

double InterpolateBetween(double a, double b, double f) {
  const double span = b - a;
  const double point = std::isfinite(span) ? a + f * span : (1 - f) * a + f * b;
  return std::clamp(point, a, b);
}

std::optional<Quartiles> ComputeQuartiles(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  return Quartiles{SortedQuantile(values, 0.25), SortedQuantile(values, 0.5),
                   SortedQuantile(values, 0.75)};
}

std::optional<double> Mean(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  // Long double keeps the sum of 300,000 values exact to well below the printed digits.
  long double sum = 0;
  for (const double v : values) sum += v;
  return static_cast<double>(sum / static_cast<long double>(values.size()));
}

std::optional<double> StandardDeviation(const std::vector<double>& values) {
  if (values.size() < 2) return std::nullopt;
  // Two passes: the squares of the deviations from the mean, not the difference of two large sums,
  // which loses the digits of a sample whose spread is small beside its mean.
  const long double mean = *Mean(values);
  long double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return static_cast<double>(std::sqrt(squares / static_cast<long double>(values.size() - 1)));
}
