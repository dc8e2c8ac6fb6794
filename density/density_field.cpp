#include "density/density_field.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>

#include "density/field_median.h"
#include "base/parallel_work.h"
#include "base/usable_cpus.h"
#include "store/point_index.h"

namespace {

// The estimates in key order, one per (x, y), as rows of an index that carry each estimate in
// its values, so that a window's rows bring their estimates along: nte holds d, faa the weight
// before any distance weight (1/se^2, or 1 where no se is known) and pom 1 where se is 0 (such
// an estimate weighs more than any other), else 0.
std::vector<NeighbourRow> SortedSources(const std::vector<FieldEstimate>& trusted) {
  std::vector<std::size_t> order(trusted.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return trusted[a].x < trusted[b].x ||
           (trusted[a].x == trusted[b].x && trusted[a].y < trusted[b].y);
  });
  std::vector<NeighbourRow> rows;
  rows.reserve(trusted.size());
  for (const std::size_t i : order) {
    const FieldEstimate& e = trusted[i];
    // Repeated lines of one station have the same window and so the same estimate.
    if (!rows.empty() && rows.back().x == e.x && rows.back().y == e.y) continue;
    const bool exact = e.se && *e.se == 0;
    NeighbourRow row;
    row.x = e.x;
    row.y = e.y;
    row.nte = e.d;
    row.faa = !e.se || exact ? 1.0 : 1.0 / (*e.se * *e.se);
    row.pom = exact ? 1 : 0;
    rows.push_back(row);
  }
  return rows;
}

// sqrt(pi / 2): the weighted median's loss of efficiency against the weighted mean.
constexpr double kMedianEfficiency = 1.2533141373155003;

// The weighted mean of some values and the root of their weighted scatter about it,
// sqrt(sum (w (d - mean))^2), whose share of sum w is the mean's standard error; summed in the
// order of `items`.
struct WeightedScatter {
  double total = 0;  // sum w
  double mean = 0;
  double root = 0;
};
template <typename Items, typename Weight, typename Value>
WeightedScatter WeightedMeanScatter(const Items& items, Weight weightOf, Value valueOf) {
  WeightedScatter spread;
  double weightedSum = 0;
  for (const auto& item : items) {
    spread.total += weightOf(item);
    weightedSum += weightOf(item) * valueOf(item);
  }
  spread.mean = weightedSum / spread.total;
  double scatter = 0;
  for (const auto& item : items) {
    const double r = weightOf(item) * (valueOf(item) - spread.mean);
    scatter += r * r;
  }
  spread.root = std::sqrt(scatter);
  return spread;
}

class FieldWorker {
 public:
  FieldWorker(const PointIndex& index, double radiusM, FieldMethod method,
              const std::optional<RockRange>& rockRange)
      : index_(index), radiusM_(radiusM), method_(method), rockRange_(rockRange) {}

  FieldValue At(const FieldStation& station) {
    index_.Rectangle(station.x - radiusM_, station.x + radiusM_, station.y - radiusM_,
                     station.y + radiusM_, window_);
    const double limit = radiusM_ * radiusM_;
    const bool kernel =
        method_ == FieldMethod::kKernelMean || method_ == FieldMethod::kKernelMedian;
    // Gaussian of the distance with sigma half the radius.
    const double kernelScale = -2.0 / limit;
    taken_.clear();
    exactTaken_.clear();
    std::int32_t count = 0;
    std::int32_t outside = 0;
    double plainTotal = 0;  // sum of 1/se^2, for the floor of the standard error
    for (const NeighbourRow* row : window_.Rows()) {
      const double dx = row->x - station.x;
      const double dy = row->y - station.y;
      const double squared = dx * dx + dy * dy;
      if (squared > limit) continue;
      ++count;
      // The estimate that the row carries (SortedSources).
      const double d = row->nte;
      if (rockRange_ && !rockRange_->Holds(d)) ++outside;
      const double sourceWeight = row->faa;
      const double weight = sourceWeight * (kernel ? std::exp(kernelScale * squared) : 1.0);
      plainTotal += sourceWeight;
      if (row->pom != 0) exactTaken_.push_back({d, 1.0});
      taken_.push_back({d, weight});
    }
    FieldValue value;
    value.n = count;
    value.outside = outside;
    if (count == 0) return value;
    // Estimates without any error outweigh all others: their own plain median, error zero.
    if (!exactTaken_.empty()) {
      value.rho = WeightedMedianOf(exactTaken_, static_cast<double>(exactTaken_.size()));
      value.se = 0;
      return value;
    }
    const WeightedScatter spread = WeightedMeanScatter(
        taken_, [](const WeightedEstimate& t) { return t.weight; },
        [](const WeightedEstimate& t) { return t.d; });
    double se = spread.root / spread.total;
    const bool median =
        method_ == FieldMethod::kWeightedMedian || method_ == FieldMethod::kKernelMedian;
    if (median) se *= kMedianEfficiency;
    value.se = std::max(se, 1.0 / std::sqrt(plainTotal));
    if (median) {
      value.rho = FieldMedian(taken_, spread.total, selected_);
    } else {
      value.rho = spread.mean;
    }
    return value;
  }

 private:
  const PointIndex& index_;
  double radiusM_;
  FieldMethod method_;
  std::optional<RockRange> rockRange_;
  WindowRows window_;
  std::vector<WeightedEstimate> taken_;
  std::vector<WeightedEstimate> selected_;
  std::vector<WeightedEstimate> exactTaken_;
};

// The indices of `points` in an order that sweeps the survey strip by strip, each strip
// `stripM` high and walked by x: consecutive windows then overlap and find their rows in the
// cache, where the file's order may jump across the survey from one station to the next.
template <typename Point>
std::vector<std::size_t> SweepOrder(const std::vector<Point>& points, double stripM) {
  double yMin = std::numeric_limits<double>::infinity();
  for (const Point& p : points) yMin = std::min(yMin, p.y);
  std::vector<std::pair<std::pair<double, double>, std::size_t>> keyed(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    keyed[i] = {{std::floor((points[i].y - yMin) / stripM), points[i].x}, i};
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order(points.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].second;
  return order;
}

// Runs `work(worker, order[i])` for i in [0, order.size()) on `threads` threads (0: one per
// usable processor), each with a worker made by `makeWorker`; the first error of any thread is
// thrown once all end.
template <typename MakeWorker, typename Work>
void ForEachInParallel(const std::vector<std::size_t>& order, int threads,
                       const MakeWorker& makeWorker, const Work& work,
                       bool (*stop)() = nullptr) {
  const std::size_t count = order.size();
  unsigned threadCount =
      static_cast<unsigned>(threads > 0 ? threads : UsableCpuCount());
  if (threadCount == 0) threadCount = 1;
  // Items in chunks taken in turn, so a crowded part of the survey is shared among the threads.
  constexpr std::size_t kChunk = 4096;
  const std::size_t chunks = (count + kChunk - 1) / kChunk;
  threadCount = static_cast<unsigned>(std::min<std::size_t>(threadCount, chunks));
  std::atomic<std::size_t> nextChunk{0};
  if (threadCount == 0) return;  // nothing to do
  std::atomic<bool> stopped{false};
  RunOnThreads(static_cast<int>(threadCount), [&](int) {
    auto worker = makeWorker();
    for (std::size_t c = nextChunk++; c < chunks; c = nextChunk++) {
      if (stop != nullptr && (stopped || stop())) {
        stopped = true;
        break;
      }
      const std::size_t end = std::min(count, (c + 1) * kChunk);
      for (std::size_t i = c * kChunk; i < end; ++i) work(worker, order[i]);
    }
  });
  if (stopped) throw FieldStopped();
}

// The stations in key order, one per (x, y), as rows of an index.
std::vector<NeighbourRow> DistinctStationRows(const std::vector<FieldStation>& stations) {
  std::vector<NeighbourRow> rows;
  rows.reserve(stations.size());
  for (const FieldStation& station : stations) {
    NeighbourRow row;
    row.x = station.x;
    row.y = station.y;
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), [](const NeighbourRow& a, const NeighbourRow& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const NeighbourRow& a, const NeighbourRow& b) {
                           return a.x == b.x && a.y == b.y;
                         }),
             rows.end());
  return rows;
}

// Whether each estimate's window is lopsided: the mean position of the distinct stations within
// `windowRadiusM` of it lies farther than `maxOffset` times that radius from it.
std::vector<bool> LopsidedWindows(const std::vector<FieldEstimate>& trusted,
                                  const std::vector<FieldStation>& stations, double windowRadiusM,
                                  double maxOffset, int threads, bool (*stop)()) {
  std::vector<char> lopsided(trusted.size(), 0);
  PointIndexBuild build = PointIndex::FromRows(DistinctStationRows(stations), windowRadiusM);
  if (!build.index) throw std::invalid_argument("density field: a station with non-finite (x, y)");
  const PointIndex& index = *build.index;
  const double limit = windowRadiusM * windowRadiusM;
  const double allowed = maxOffset * windowRadiusM;
  ForEachInParallel(
      SweepOrder(trusted, windowRadiusM), threads, [] { return WindowRows(); },
      [&](WindowRows& window, std::size_t i) {
        const FieldEstimate& e = trusted[i];
        index.Rectangle(e.x - windowRadiusM, e.x + windowRadiusM, e.y - windowRadiusM,
                        e.y + windowRadiusM, window);
        double sumX = 0;
        double sumY = 0;
        std::size_t count = 0;
        for (const NeighbourRow* row : window.Rows()) {
          const double dx = row->x - e.x;
          const double dy = row->y - e.y;
          if (dx * dx + dy * dy > limit) continue;
          sumX += dx;
          sumY += dy;
          ++count;
        }
        if (count == 0) return;
        const double n = static_cast<double>(count);
        // Chance alone moves the mean of n scattered stations by some R/sqrt(2n): a sparse
        // window is judged against twice that.
        const double chance = windowRadiusM * std::sqrt(2 / n);
        lopsided[i] = std::hypot(sumX / n, sumY / n) > std::max(allowed, chance);
      },
      stop);
  return std::vector<bool>(lopsided.begin(), lopsided.end());
}

// The standard error of the weighted median of every estimate of `rows` (SortedSources), by the
// rule of a station's local value (FieldWorker::At): 0 where an estimate has se 0.
double WholeFieldSe(const std::vector<NeighbourRow>& rows) {
  for (const NeighbourRow& row : rows) {
    if (row.pom != 0) return 0;
  }
  const WeightedScatter spread = WeightedMeanScatter(
      rows, [](const NeighbourRow& row) { return row.faa; },
      [](const NeighbourRow& row) { return row.nte; });
  return std::max(kMedianEfficiency * spread.root / spread.total, 1.0 / std::sqrt(spread.total));
}

}  // namespace

std::vector<FieldEstimate> BalancedEstimates(const std::vector<FieldEstimate>& trusted,
                                             const std::vector<FieldStation>& stations,
                                             double windowRadiusM, double maxOffset, int threads,
                                             std::size_t& leftOut, bool (*stop)()) {
  leftOut = 0;
  std::vector<FieldEstimate> kept;
  if (trusted.empty() || stations.empty()) return kept;
  const std::vector<bool> lopsided =
      LopsidedWindows(trusted, stations, windowRadiusM, maxOffset, threads, stop);
  for (std::size_t i = 0; i < trusted.size(); ++i) {
    if (lopsided[i]) {
      ++leftOut;
    } else {
      kept.push_back(trusted[i]);
    }
  }
  return kept;
}

DensityField ComputeDensityField(const std::vector<FieldEstimate>& trusted,
                                 const std::vector<FieldStation>& stations,
                                 const FieldSettings& settings) {
  DensityField field;
  field.values.resize(stations.size());
  if (trusted.empty() || stations.empty()) return field;
  std::vector<FieldEstimate> kept;
  if (settings.windowRadiusM > 0 && !settings.balanced) {
    kept = BalancedEstimates(trusted, stations, settings.windowRadiusM, settings.maxWindowOffset,
                             settings.threads, field.lopsidedLeftOut, settings.stop);
  } else {
    kept = trusted;
  }
  field.estimatesUsed = kept.size();
  if (kept.empty()) return field;
  std::vector<NeighbourRow> sources = SortedSources(kept);
  const bool nearOutsideRule = settings.shrinkTo && settings.rockRange;
  if (nearOutsideRule) field.referenceSe = WholeFieldSe(sources);
  PointIndexBuild build = PointIndex::FromRows(std::move(sources), settings.radiusM);
  if (!build.index)
    throw std::invalid_argument("density field: an estimate with non-finite (x, y)");
  const PointIndex& index = *build.index;
  ForEachInParallel(
      SweepOrder(stations, settings.radiusM), settings.threads,
      [&] { return FieldWorker(index, settings.radiusM, settings.method, settings.rockRange); },
      [&](FieldWorker& worker, std::size_t i) { field.values[i] = worker.At(stations[i]); },
      settings.stop);
  if (settings.shrinkTo) {
    std::vector<LocalValue> local;
    std::vector<std::size_t> of;
    for (std::size_t i = 0; i < stations.size(); ++i) {
      const FieldValue& value = field.values[i];
      if (!value.rho || !value.se) continue;
      local.push_back({stations[i].x, stations[i].y, *value.rho, *value.se});
      of.push_back(i);
    }
    const double window = settings.windowRadiusM > 0 ? settings.windowRadiusM : settings.radiusM;
    const ShrinkResult shrunk =
        ShrinkTowardReference(local, *settings.shrinkTo, settings.radiusM + window);
    for (std::size_t k = 0; k < of.size(); ++k) {
      field.values[of[k]].rho = shrunk.values[k].rho;
      field.values[of[k]].se = shrunk.values[k].se;
    }
    field.shrinkage = shrunk.figures;
  }
  if (nearOutsideRule) {
    for (FieldValue& value : field.values) {
      if (!value.rho || !settings.rockRange->Holds(*value.rho)) continue;
      if (!(value.outside > settings.maxOutsideShare * value.n)) continue;
      value.rho = *settings.shrinkTo;
      value.se = field.referenceSe;
      value.nearOutside = true;
      ++field.nearOutside;
    }
  }
  return field;
}
