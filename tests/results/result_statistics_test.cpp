/*
 * Small samples with results worked out by hand pin down the median absolute deviation, the
 * weighted median and the quantiles. The cases lean on the edges: empty input, zero standard
 * errors, and values so large that a plain sum or difference would overflow. An empty sample gives
 * no value for the first two.
 */
#include "results/result_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// For 1, 2, 3, 4, 100 around 3 the distances are 2, 1, 0, 1, 97 and their median is 1, so the
// outlier has no effect. For -kMax and kMax around 0 both distances are kMax, and averaging them
// must not overflow.
TEST(ResultStatistics, MedianAbsoluteDeviation) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const struct {
    std::vector<double> values;
    double median;
    std::optional<double> expected;
  } cases[] = {
      {{}, 0, std::nullopt},
      {{2.5, 2.5}, 2.5, 0},
      {{1, 2, 3, 4, 100}, 3, 1},
      {{-kMax, kMax}, 0, kMax},
      {{-kMax, -kMax, kMax}, -kMax, 0},  // the distance of 2 kMax counts as kMax
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    EXPECT_EQ(MedianAbsoluteDeviation(c.values, c.median), c.expected);
  }
}

// The result is the value at which the summed weights pass half of the total; if they hit the half
// exactly, it is the mean of that value and the next. With values 1, 2, 10 and the last se raised
// from 0.1 to the floor of 0.5, the weights are 1, 1, 4: 10 holds 4 of 6 and wins. The case of
// 1e-300 and 1e300 needs scaled weights, since the plain squares leave the double range.
TEST(ResultStatistics, WeightedMedianWeighsByTheInverseSquareOfSe) {
  const struct {
    const char* name;
    std::vector<double> values;
    std::vector<double> se;
    std::optional<double> expected;
  } cases[] = {
      {"empty", {}, {}, std::nullopt},
      {"equal weights, even count: the plain median", {4, 1, 3, 2}, {1, 1, 1, 1}, 2.5},
      {"equal weights, odd count", {3, 1, 2}, {0.5, 0.5, 0.5}, 2},
      {"one precise value outweighs two", {1, 2, 10}, {1, 1, 0.1}, 10},
      {"weights 4, 1, 1", {1, 2, 3}, {0.5, 1, 1}, 1},
      {"zero se: the plain median of those", {5, 7, 1}, {0, 0, 1}, 6},
      {"se across the double range", {1, 2}, {1e-300, 1e300}, 1},
      // The median se is 1: se below 0.5 weigh as 0.5, four times a value at the median, so 1
      // and 2 hold exactly half the weight.
      {"a tiny se weighs as half the median se",
       {1, 2, 3, 4, 5, 6, 7},
       {1e-12, 1, 1, 1, 1, 1, 1},
       2.5},
      {"a zero se likewise", {1, 2, 3, 4, 5, 6, 7}, {0, 1, 1, 1, 1, 1, 1}, 2.5},
      {"more than half the se zero: the plain median of those", {5, 7, 1, 9}, {0, 0, 0, 1}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WeightedMedian(c.values, c.se), c.expected);
  }
}

// Values near the ends of the double range, where b - a of two order statistics overflows: the
// figures stay finite and ordered.
TEST(ResultStatistics, QuantilesOfExtremeSamplesAreFiniteAndOrdered) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // A quantile lies at fraction * (count - 1) in the sorted sample, with linear interpolation. For
  // -1e308 and 1e308 the lower quartile is a quarter of the way, -5e307, although the difference
  // of 2e308 is no finite double.
  const struct {
    std::vector<double> values;
    Quartiles expected;
  } cases[] = {
      {{-1e308, 1e308}, {-5e307, 0, 5e307}},     {{-kMax, -kMax, kMax, kMax}, {-kMax, 0, kMax}},
      {{kMax, -kMax, -kMax}, {-kMax, -kMax, 0}}, {{-kMax, kMax}, {-kMax / 2, 0, kMax / 2}},
      {{2.5, 2.5, 2.5}, {2.5, 2.5, 2.5}},        {{kMax, kMax}, {kMax, kMax, kMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    const auto q = ComputeQuartiles(c.values);
    ASSERT_TRUE(q.has_value());
    EXPECT_DOUBLE_EQ(q->lower, c.expected.lower);
    EXPECT_DOUBLE_EQ(q->median, c.expected.median);
    EXPECT_DOUBLE_EQ(q->upper, c.expected.upper);
    // SortedQuantile expects sorted input, while ComputeQuartiles is given the values in their
    // original order.
    std::vector<double> sorted = c.values;
    std::sort(sorted.begin(), sorted.end());
    // The lowest finite double, so the first comparison holds for each finite quantile. The
    // fractions ascend, which makes the later comparisons a check of order.
    double previous = -kMax;
    for (const double fraction : {0.0, 0.02, 0.1, 0.25, 0.5, 0.75, 0.9, 0.98, 1.0}) {
      const double quantile = SortedQuantile(sorted, fraction);
      EXPECT_TRUE(std::isfinite(quantile)) << fraction;
      EXPECT_GE(quantile, previous) << fraction;
      previous = quantile;
    }
  }
}

}  // namespace
