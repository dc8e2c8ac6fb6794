#include "results/result_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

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
  // The weights are capped at that of kWeightCapSeFraction of the median se: se(d) is the delta
  // method's lower bound of the uncertainty (neighbouring values are correlated), and a window
  // whose bound comes out far below the others' is more likely one where the bound is loosest
  // than one measured that much better. The trust rule keeps se up to twice the median, the cap
  // weighs them down to half of it: at most 16 between the lightest and the heaviest trusted
  // weight. At least n / 2 values have an se at most the median and weigh at least a quarter of
  // the heaviest, so a single value holds at most 4 / (n / 2 + 3) of the total weight, less than
  // half from 11 values on: no tiny se decides the figure alone. Weights relative to the heaviest,
  // (floor / max(se, floor))^2, lie in (0, 1]; a long double holds the smallest of them (down to
  // 1e-632) without underflow. Where the floor is 0 (half the se are 0) only those weigh.
  const long double floor = ComputeQuartiles(standardErrors)->median * kWeightCapSeFraction;
  std::vector<std::pair<double, long double>> weighted;
  weighted.reserve(values.size());
  long double total = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const long double se = standardErrors[i];
    const long double ratio = se <= floor ? 1 : floor / se;
    weighted.emplace_back(values[i], ratio * ratio);
    total += ratio * ratio;
  }
  std::sort(weighted.begin(), weighted.end());
  const long double half = total / 2;
  long double running = 0;
  for (std::size_t i = 0; i < weighted.size(); ++i) {
    running += weighted[i].second;
    if (running == half) {
      // Exactly half below: the mean of this value and the next one that weighs.
      for (std::size_t j = i + 1; j < weighted.size(); ++j) {
        if (weighted[j].second > 0) {
          return InterpolateBetween(weighted[i].first, weighted[j].first, 0.5);
        }
      }
    }
    if (running >= half && weighted[i].second > 0) return weighted[i].first;
  }
  return weighted.back().first;
}
