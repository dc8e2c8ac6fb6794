#include "sweep/sweep_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "results/result_statistics.h"

namespace {

// SplitMix64: small, fast and the same on every platform, unlike the distributions of <random>.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n below 2^32: the high half of the product of n with the upper 32
  // bits (Lemire), bias below n / 2^32.
  std::size_t Below(std::size_t n) {
    return static_cast<std::size_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
  }

 private:
  std::uint64_t state_;
};

}  // namespace

std::optional<double> WeightedMedianOfCounts(const std::vector<double>& values,
                                             const std::vector<double>& standardErrors,
                                             const std::vector<std::uint32_t>& counts) {
  // As WeightedMedian: points with a zero se outweigh all others and give their plain median.
  std::vector<double> exact;
  double smallestSe = std::numeric_limits<double>::infinity();
  bool any = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (counts[i] == 0) continue;
    any = true;
    if (standardErrors[i] == 0) exact.insert(exact.end(), counts[i], values[i]);
    smallestSe = std::min(smallestSe, standardErrors[i]);
  }
  if (!any) return std::nullopt;
  if (!exact.empty()) return ComputeQuartiles(std::move(exact))->median;
  long double total = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (counts[i] == 0) continue;
    const long double ratio = static_cast<long double>(smallestSe) / standardErrors[i];
    total += counts[i] * (ratio * ratio);
  }
  const long double half = total / 2;
  long double running = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (counts[i] == 0) continue;
    const long double ratio = static_cast<long double>(smallestSe) / standardErrors[i];
    // The copies of one value, one by one, as the sorted sample of WeightedMedian holds them.
    for (std::uint32_t copy = 0; copy < counts[i]; ++copy) {
      running += ratio * ratio;
      if (running == half) {
        if (copy + 1 < counts[i]) return values[i];
        for (std::size_t j = i + 1; j < values.size(); ++j) {
          if (counts[j] > 0) return InterpolateBetween(values[i], values[j], 0.5);
        }
        return values[i];
      }
      if (running >= half) return values[i];
    }
  }
  return values.back();
}

std::optional<double> BootstrapWeightedMedianSe(const DSample& trusted, int resamples,
                                                std::uint64_t seed) {
  // The points with an se(d), sorted by d and, within one d, by weight as WeightedMedian sorts.
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i < trusted.d.size(); ++i) {
    if (i < trusted.se.size() && trusted.se[i]) points.emplace_back(trusted.d[i], *trusted.se[i]);
  }
  if (points.size() < 2 || resamples < 2) return std::nullopt;
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  std::vector<double> values, errors;
  for (const auto& [d, se] : points) {
    values.push_back(d);
    errors.push_back(se);
  }
  SplitMix64 random(seed);
  std::vector<std::uint32_t> counts(points.size());
  std::vector<double> medians;
  for (int r = 0; r < resamples; ++r) {
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t k = 0; k < points.size(); ++k) ++counts[random.Below(points.size())];
    if (const auto median = WeightedMedianOfCounts(values, errors, counts)) {
      medians.push_back(*median);
    }
  }
  if (medians.size() < 2) return std::nullopt;
  long double mean = 0;
  for (const double m : medians) mean += m;
  mean /= medians.size();
  long double squares = 0;
  for (const double m : medians) squares += (m - mean) * (m - mean);
  const double se = static_cast<double>(std::sqrt(squares / (medians.size() - 1)));
  return std::isfinite(se) ? std::optional<double>(se) : std::nullopt;
}

void SweepCollector::Take(std::size_t pair, const PointRecord&, const DiskRingResult& result) {
  Collected& collected = pairs_[pair];
  ++collected.points;
  if (result.undefined) ++collected.undefined;
  if (result.passed) {
    collected.dOfPassed.push_back(result.d);
    collected.seOfPassed.push_back(result.se_d);
  }
}

PairFigures SweepCollector::Figures(std::size_t pair, const RadiusPair& radii) const {
  const Collected& collected = pairs_[pair];
  PairFigures figures;
  figures.pair = radii;
  figures.points = collected.points;
  figures.passed = static_cast<std::int64_t>(collected.dOfPassed.size());
  figures.undefined = collected.undefined;
  const TrustRule rule = MakeTrustRule(collected.seOfPassed);
  figures.medianSe = rule.medianSe;
  std::size_t leftOut = 0;
  const DSample trusted = SelectTrusted(rule, collected.dOfPassed, collected.seOfPassed, leftOut);
  figures.figures = ComputeDFigures(trusted);
  if (figures.figures && figures.figures->weightedMedian) {
    figures.weightedMedianSe = BootstrapWeightedMedianSe(trusted, kBootstrapResamples,
                                                         kBootstrapSeed);
  }
  return figures;
}
