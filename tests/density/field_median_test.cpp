#include "density/field_median.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The field's median without the sort is the sort's, bit for bit: on estimates of every kind the
// selection meets (runs of equal d at and away from the median, equal weights whose running sum
// reaches exactly half, weights far apart, a single estimate, weights whose total overflows).
TEST(FieldMedian, IsTheSortedWeightedMedianBitForBit) {
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> unit(0, 1);
  int selected = 0;
  for (int round = 0; round < 4000; ++round) {
    const int kind = round % 5;
    const std::size_t n = 1 + static_cast<std::size_t>(unit(random) * (round % 3 == 0 ? 8 : 700));
    std::vector<WeightedEstimate> taken(n);
    double total = 0;
    for (WeightedEstimate& t : taken) {
      // Kind 0: d of few distinct values (ties); 1: equal weights; 2: weights over 30 decades;
      // 3: the usual spread; 4: weights near the top of the double range.
      t.d = kind == 0 ? std::floor(unit(random) * 5) / 4 : 2.67 + (unit(random) - 0.5) * 0.4;
      const double se = 0.01 + unit(random) * 0.2;
      t.weight = kind == 1   ? 1.0
                 : kind == 2 ? std::pow(10.0, unit(random) * 30 - 15)
                 : kind == 4 ? 1e307 * (1 + unit(random))
                             : 1 / (se * se);
      total += t.weight;
    }
    std::vector<WeightedEstimate> sorted = taken;
    const double expected = WeightedMedianOf(sorted, total);
    std::vector<WeightedEstimate> fast = taken;
    std::vector<WeightedEstimate> scratch;
    const double actual = FieldMedian(fast, total, scratch);
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << "round " << round << ": " << actual << " against " << expected;
    std::vector<WeightedEstimate> copy = taken;
    if (SelectedWeightedMedian(copy, total)) ++selected;
    if (HasFailure()) return;
  }
  // Most draws are settled without the sort; the rest are the ties and exact halves it leaves.
  EXPECT_GT(selected, 2000);
}

}  // namespace
