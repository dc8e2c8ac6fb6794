/*
 * Checks quantiles, interpolation and ratios of spans, above all where the difference of two
 * finite doubles overflows.
 */
#include "results/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(SortedQuantile, Interpolates) {
  // With eleven values the quantile 0.02 lies at position 0.02 * 10 = 0.2, a fifth of the way from
  // 1 to 2, which gives 1.2.
  const std::vector<double> sorted = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.02), 1.2);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.98), 10.8);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0), 1);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 1), 11);
}

TEST(InterpolateBetween, StaysBetweenItsEnds) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // From -kMax to kMax the difference b - a is infinite, so a + f * (b - a) would miss the finite
  // answers expected here.
  const struct {
    double a, b, f, expected;
  } cases[] = {
      {2, 3, 0.25, 2.25},           {-1, 10, 0.5, 4.5},      {5, 5, 0.7, 5},
      {-kMax, kMax, 0.5, 0},        {-kMax, kMax, 0, -kMax}, {-kMax, kMax, 1, kMax},
      {-1e308, 1e308, 0.75, 5e307},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.f);
    EXPECT_DOUBLE_EQ(InterpolateBetween(c.a, c.b, c.f), c.expected);
  }
}

// Spans beyond the largest double are taken halved: the ratio stays the true one, never a NaN.
TEST(RatioOfSpans, HalvesSpansThatOverflow) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // Halving both spans leaves their ratio unchanged. The last case is infinite because the ratio
  // itself exceeds the largest double.
  const struct {
    double lowA, highA, lowB, highB, expected;
  } cases[] = {
      {0, 1, 0, 4, 0.25},
      {2, 3, 2, 4, 0.5},
      {-kMax, kMax, -kMax, kMax, 1},
      {-kMax, 0, -kMax, kMax, 0.5},
      {-1e308, 1e308, 0, 1e308, 2},
      {-kMax, kMax, 0, 1, INFINITY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lowA << " " << c.highA << " " << c.lowB << " " << c.highB);
    EXPECT_DOUBLE_EQ(RatioOfSpans(c.lowA, c.highA, c.lowB, c.highB), c.expected);
  }
  // The arguments are the value, then the low and the high end.
  EXPECT_DOUBLE_EQ(FractionBetween(1e308, -1e308, 1e308), 1);
  EXPECT_DOUBLE_EQ(FractionBetween(-kMax, -kMax, kMax), 0);
}

}  // namespace
