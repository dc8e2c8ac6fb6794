#include "results/result_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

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

std::optional<double> MedianAbsoluteDeviation(const std::vector<double>& values, double median) {
  std::vector<double> distances;
  distances.reserve(values.size());
  for (const double v : values) {
    const double distance = std::abs(v - median);
    distances.push_back(std::isfinite(distance) ? distance : std::numeric_limits<double>::max());
  }
  const auto quartiles = ComputeQuartiles(std::move(distances));
  if (!quartiles) return std::nullopt;
  return quartiles->median;
}

std::optional<double> WeightedMedian(const std::vector<double>& values,
                                     const std::vector<double>& standardErrors) {
  if (values.empty()) return std::nullopt;
  std::vector<double> exact;
  double smallestSe = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (standardErrors[i] == 0) exact.push_back(values[i]);
    smallestSe = std::min(smallestSe, standardErrors[i]);
  }
  if (!exact.empty()) return ComputeQuartiles(std::move(exact))->median;
  // Weights relative to the heaviest, (smallest se / se)^2, lie in (0, 1]; a long double holds
  // the smallest of them (down to 1e-632) without underflow.
  std::vector<std::pair<double, long double>> weighted;
  weighted.reserve(values.size());
  long double total = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const long double ratio = static_cast<long double>(smallestSe) / standardErrors[i];
    weighted.emplace_back(values[i], ratio * ratio);
    total += ratio * ratio;
  }
  std::sort(weighted.begin(), weighted.end());
  const long double half = total / 2;
  long double running = 0;
  for (std::size_t i = 0; i < weighted.size(); ++i) {
    running += weighted[i].second;
    if (running == half && i + 1 < weighted.size()) {
      return InterpolateBetween(weighted[i].first, weighted[i + 1].first, 0.5);
    }
    if (running >= half) return weighted[i].first;
  }
  return weighted.back().first;
}
