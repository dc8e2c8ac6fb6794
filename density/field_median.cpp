#include "density/field_median.h"

#include <algorithm>
#include <cstddef>
#include <utility>

double WeightedMedianOf(std::vector<WeightedEstimate>& taken, double total) {
  std::sort(taken.begin(), taken.end(), [](const WeightedEstimate& a, const WeightedEstimate& b) { return a.d < b.d; });
  const double half = total / 2;
  double running = 0;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    running += taken[i].weight;
    if (running == half && i + 1 < taken.size()) return (taken[i].d + taken[i + 1].d) / 2;
    if (running >= half) return taken[i].d;
  }
  return taken.back().d;
}

// The running weights it compares with half the total are summed in another order than the sorted
// one: each of its sums takes at most 2n additions, the sorted one n, so the two differ by less
// than 3n 2^-53 of the total. Where its choice is clear by 4n 2^-53 of the total, the sorted
// running weight crosses half at the same value, strictly (so no mean of two); where it is not,
// or where the crossing lies in a run of equal d (whose order the sort leaves open), nothing is
// returned and the caller sorts. `items` is reordered.
std::optional<double> SelectedWeightedMedian(std::vector<WeightedEstimate>& items, double total) {
  const double half = total / 2;
  const double slack = 4 * static_cast<double>(items.size()) * 0x1p-53 * total;
  if (!(slack < half)) return std::nullopt;  // an infinite total, or too few bits to tell
  // items[0, n) holds the estimates still in question; `below` is the weight of those left out
  // below them. Each round counts the estimates below and at a pivot and their weights in one
  // pass, then moves the part that holds the crossing to the front in a second: both passes
  // without a branch on the estimates, whose comparisons with the pivot no predictor can guess.
  std::size_t n = items.size();
  double below = 0;
  while (n > 0) {
    const double a = items[0].d;
    const double b = items[n / 2].d;
    const double c = items[n - 1].d;
    const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
    double lessWeight = 0;
    double equalWeight = 0;
    std::size_t equalCount = 0;
    std::size_t equalAt = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = items[i].d;
      const double weight = items[i].weight;
      const bool less = d < pivot;
      const bool equal = d == pivot;
      lessWeight += less ? weight : 0.0;
      equalWeight += equal ? weight : 0.0;
      equalCount += equal;
      equalAt = equal ? i : equalAt;
    }
    const double beforeEqual = below + lessWeight;
    const double throughEqual = beforeEqual + equalWeight;
    // Where to go on, or the answer: a part is kept by moving its estimates to the front, in
    // place (an estimate moves only forward, onto one already read).
    const auto keep = [&](auto kept) {
      std::size_t j = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const WeightedEstimate item = items[i];
        items[j] = item;
        j += kept(item.d);
      }
      n = j;
    };
    if (beforeEqual > half + slack) {
      keep([pivot](double d) { return d < pivot; });
    } else if (!(beforeEqual < half - slack)) {
      return std::nullopt;
    } else if (throughEqual > half + slack) {
      if (equalCount != 1) return std::nullopt;
      return items[equalAt].d;
    } else if (throughEqual < half - slack) {
      below = throughEqual;
      keep([pivot](double d) { return d > pivot; });
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

double FieldMedian(std::vector<WeightedEstimate>& taken, double total, std::vector<WeightedEstimate>& scratch) {
  scratch = taken;
  const std::optional<double> selected = SelectedWeightedMedian(scratch, total);
  return selected ? *selected : WeightedMedianOf(taken, total);
}
