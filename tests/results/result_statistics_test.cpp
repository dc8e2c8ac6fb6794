#include "results/result_statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ResultStatistics, MeanAndStandardDeviation) {
  const struct {
    std::vector<double> values;
    std::optional<double> mean;
    std::optional<double> sd;
  } cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{2.5}, 2.5, std::nullopt},
      {{2, 4, 4, 4, 5, 5, 7, 9}, 5, 2.1380899352993950},  // sqrt(32 / 7)
      // A small spread beside a large mean keeps its digits.
      {{1e9 + 1, 1e9 + 2, 1e9 + 3}, 1e9 + 2, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Mean(c.values), c.mean);
    const auto sd = StandardDeviation(c.values);
    ASSERT_EQ(sd.has_value(), c.sd.has_value());
    if (sd) {
      EXPECT_DOUBLE_EQ(*sd, *c.sd);
    }
  }
}

TEST(ResultStatistics, SortedQuantileInterpolates) {
  const std::vector<double> sorted = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.02), 1.2);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.98), 10.8);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0), 1);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 1), 11);
}

}  // namespace
