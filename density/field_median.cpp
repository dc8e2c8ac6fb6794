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
// one, so the two may differ by their rounding: at most (n - 1) 2^-53 of the total each. Where its choice is clear by four times that,
// the sorted running weight crosses half at the same value, strictly (so no mean of two); where
// it is not, or where the crossing lies in a run of equal d (whose order the sort leaves open),
// nothing is returned and the caller sorts. `items` is reordered.
std::optional<double> SelectedWeightedMedian(std::vector<WeightedEstimate>& items, double total) {
  const double half = total / 2;
  const double slack = 4 * static_cast<double>(items.size()) * 0x1p-53 * total;
  if (!(slack < half)) return std::nullopt;  // an infinite total, or too few bits to tell
  std::size_t lo = 0;
  std::size_t hi = items.size();
  double below = 0;  // the weight of the items left of lo, all of them below every d in range
  while (hi - lo > 0) {
    const double a = items[lo].d;
    const double b = items[lo + (hi - lo) / 2].d;
    const double c = items[hi - 1].d;
    const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
    // [lo, less) below the pivot, [less, greater) equal to it, [greater, hi) above it.
    std::size_t less = lo;
    std::size_t i = lo;
    std::size_t greater = hi;
    double lessWeight = 0;
    double equalWeight = 0;
    while (i < greater) {
      const double d = items[i].d;
      if (d < pivot) {
        lessWeight += items[i].weight;
        std::swap(items[less++], items[i++]);
      } else if (d > pivot) {
        std::swap(items[i], items[--greater]);
      } else {
        equalWeight += items[i].weight;
        ++i;
      }
    }
    const double beforeEqual = below + lessWeight;
    const double throughEqual = beforeEqual + equalWeight;
    if (beforeEqual > half + slack) {
      hi = less;
    } else if (!(beforeEqual < half - slack)) {
      return std::nullopt;
    } else if (throughEqual > half + slack) {
      if (greater - less != 1) return std::nullopt;
      return items[less].d;
    } else if (throughEqual < half - slack) {
      below = throughEqual;
      lo = greater;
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
