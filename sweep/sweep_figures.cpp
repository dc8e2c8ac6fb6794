#include "sweep/sweep_figures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <system_error>
#include <utility>

#include "base/parallel_work.h"
#include "base/split_mix64.h"
#include "base/usable_cpus.h"
#include "density/result_field.h"
#include "results/result_statistics.h"

std::optional<double> WeightedMedianOfCounts(const std::vector<double>& values,
                                             const std::vector<double>& standardErrors,
                                             const std::vector<std::uint32_t>& counts,
                                             const std::vector<std::size_t>* seOrder) {
  std::vector<std::size_t> ownOrder;
  if (seOrder == nullptr) {
    ownOrder.resize(values.size());
    for (std::size_t i = 0; i < ownOrder.size(); ++i) ownOrder[i] = i;
    std::sort(ownOrder.begin(), ownOrder.end(), [&](std::size_t a, std::size_t b) {
      return standardErrors[a] < standardErrors[b];
    });
    seOrder = &ownOrder;
  }
  std::uint64_t n = 0;
  for (const std::uint32_t count : counts) n += count;
  if (n == 0) return std::nullopt;
  // The median se of the sample written out, as ComputeQuartiles takes it: between the order
  // statistics at (n - 1) / 2.
  const std::uint64_t lowRank = (n - 1) / 2;
  const std::uint64_t highRank = n / 2;
  double low = 0, high = 0;
  std::uint64_t seen = 0;
  for (const std::size_t i : *seOrder) {
    if (counts[i] == 0) continue;
    const std::uint64_t next = seen + counts[i];
    if (lowRank >= seen && lowRank < next) low = standardErrors[i];
    if (highRank >= seen && highRank < next) {
      high = standardErrors[i];
      break;
    }
    seen = next;
  }
  const double medianSe = InterpolateBetween(low, high, (n - 1) % 2 == 0 ? 0.0 : 0.5);
  // As WeightedMedian: each se taken as at least kWeightCapSeFraction of the median.
  const long double floor = medianSe * kWeightCapSeFraction;
  // The weight of each value taken at least once, worked out once.
  std::vector<long double> weights(values.size());
  long double total = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (counts[i] == 0) continue;
    const long double se = standardErrors[i];
    const long double ratio = se <= floor ? 1 : floor / se;
    weights[i] = ratio * ratio;
    total += counts[i] * weights[i];
  }
  const auto weight = [&](std::size_t i) { return weights[i]; };
  const long double half = total / 2;
  long double running = 0;
  std::optional<double> last;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (counts[i] == 0) continue;
    const long double w = weight(i);
    last = values[i];
    // The copies of one value, one by one, as the sorted sample of WeightedMedian holds them.
    for (std::uint32_t copy = 0; copy < counts[i]; ++copy) {
      running += w;
      if (running == half) {
        if (copy + 1 < counts[i] && w > 0) return values[i];
        for (std::size_t j = i + 1; j < values.size(); ++j) {
          if (counts[j] > 0 && weight(j) > 0) return InterpolateBetween(values[i], values[j], 0.5);
        }
      }
      if (running >= half && w > 0) return values[i];
    }
  }
  return last;
}

std::optional<double> BootstrapWeightedMedianSe(const DSample& trusted, int resamples,
                                                std::uint64_t seed, int threads) {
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
  std::vector<std::size_t> seOrder(points.size());
  for (std::size_t i = 0; i < seOrder.size(); ++i) seOrder[i] = i;
  std::sort(seOrder.begin(), seOrder.end(),
            [&](std::size_t a, std::size_t b) { return errors[a] < errors[b]; });
  // Resample r takes draws r n to (r + 1) n - 1 of the generator, so the resamples can be drawn
  // and their medians found on several threads, each resample the same as one after another.
  const std::size_t n = points.size();
  std::vector<std::optional<double>> medianOf(static_cast<std::size_t>(resamples));
  if (threads <= 0) threads = UsableCpuCount();
  threads = std::min(threads, resamples);
  RunOnThreads(threads, [&](int first) {
    std::vector<std::uint32_t> counts(n);
    for (int r = first; r < resamples; r += threads) {
      SplitMix64 random(seed);
      random.Skip(static_cast<std::uint64_t>(r) * n);
      std::fill(counts.begin(), counts.end(), 0);
      for (std::size_t k = 0; k < n; ++k) ++counts[random.Below(n)];
      medianOf[static_cast<std::size_t>(r)] = WeightedMedianOfCounts(values, errors, counts,
                                                                     &seOrder);
    }
  });
  std::vector<double> medians;
  for (const std::optional<double>& median : medianOf) {
    if (median) medians.push_back(*median);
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

void PairValues::Take(const PointRecord& point, const DiskRingResult& result) {
  ++points;
  if (result.undefined) ++undefined;
  if (result.passed) {
    dOfPassed.push_back(result.d);
    seOfPassed.push_back(result.se_d);
    xOfPassed.push_back(point.x);
    yOfPassed.push_back(point.y);
  }
}

std::vector<FieldEstimate> PairValues::TrustedEstimates() const {
  const TrustRule rule = MakeTrustRule(seOfPassed);
  std::vector<FieldEstimate> trusted;
  for (std::size_t i = 0; i < dOfPassed.size(); ++i) {
    if (rule.Trusts(seOfPassed[i])) {
      trusted.push_back({xOfPassed[i], yOfPassed[i], dOfPassed[i], seOfPassed[i]});
    }
  }
  FloorFieldSe(trusted);
  return trusted;
}

PairFigures PairValues::Figures(const RadiusPair& radii, int threads) const {
  PairFigures figures;
  figures.pair = radii;
  figures.points = points;
  figures.passed = static_cast<std::int64_t>(dOfPassed.size());
  figures.undefined = undefined;
  const TrustRule rule = MakeTrustRule(seOfPassed);
  figures.medianSe = rule.medianSe;
  std::size_t leftOut = 0;
  const DSample trusted = SelectTrusted(rule, dOfPassed, seOfPassed, leftOut);
  figures.figures = ComputeDFigures(trusted);
  if (figures.figures && figures.figures->weightedMedian) {
    figures.weightedMedianSe = BootstrapWeightedMedianSe(trusted, kBootstrapResamples,
                                                         kBootstrapSeed, threads);
  }
  return figures;
}

PairByPairFigures::PairByPairFigures(std::vector<RadiusPair> radii, PairJudge judge)
    : radii_(std::move(radii)),
      judge_(std::move(judge)),
      values_(radii_.size()),
      figures_(radii_.size()),
      errors_(radii_.size()),
      workedOut_(radii_.size(), 0) {}

PairByPairFigures::~PairByPairFigures() {
  if (worker_.joinable()) worker_.join();
}

void PairByPairFigures::Take(std::size_t pair, const PointRecord& point,
                             const DiskRingResult& result) {
  values_[pair].Take(point, result);
}

void PairByPairFigures::WorkOut(std::size_t pair) noexcept {
  try {
    // The bootstrap and the judge on every processor, beside the engine's workers: the figures
    // are the same on any number of threads, and the pair is finished the sooner.
    PairFigures figures = values_[pair].Figures(radii_[pair]);
    if (judge_) judge_(figures, [&] { return values_[pair].TrustedEstimates(); });
    figures_[pair] = std::move(figures);
  } catch (...) {
    errors_[pair] = std::current_exception();
  }
  values_[pair] = PairValues{};
  workedOut_[pair] = 1;
  ReturnFreedMemory();
}

void PairByPairFigures::PairDone(std::size_t pair) {
  // One pair worked out at a time, so that no more than two pairs' values are held.
  if (worker_.joinable()) worker_.join();
  if (pair >= values_.size() || workedOut_[pair]) return;
  try {
    worker_ = std::jthread([this, pair] { WorkOut(pair); });
  } catch (const std::system_error&) {
    // No thread to spare: worked out here, before the next pair.
    WorkOut(pair);
  }
}

std::vector<PairFigures> PairByPairFigures::Figures() {
  if (worker_.joinable()) worker_.join();
  for (std::size_t p = 0; p < values_.size(); ++p) {
    if (!workedOut_[p]) WorkOut(p);
  }
  for (const std::exception_ptr& error : errors_) {
    if (error) std::rethrow_exception(error);
  }
  return figures_;
}
