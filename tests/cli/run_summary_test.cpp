#include "cli/run_summary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ComputeQuartiles, InterpolatesBetweenOrderStatistics) {
  const struct {
    std::vector<double> values;
    Quartiles expected;
  } cases[] = {
      {{2.5}, {2.5, 2.5, 2.5}},
      {{4, 1, 3, 2}, {1.75, 2.5, 3.25}},
      {{5, 1, 4, 2, 3}, {2, 3, 4}},
      {{-1, 10, 0}, {-0.5, 0, 5}},
  };
  for (const auto& c : cases) {
    const auto q = ComputeQuartiles(c.values);
    ASSERT_TRUE(q.has_value());
    EXPECT_DOUBLE_EQ(q->lower, c.expected.lower);
    EXPECT_DOUBLE_EQ(q->median, c.expected.median);
    EXPECT_DOUBLE_EQ(q->upper, c.expected.upper);
  }
  EXPECT_FALSE(ComputeQuartiles({}).has_value());
}

TEST(SummaryLine, ReportsTheRun) {
  EXPECT_EQ(SummaryLine("out.dat", 12, {2.6, 2.7, 2.8, 2.9}, false),
            "12 points written to out.dat, 4 passed their minimum; d: median 2.750, quartiles "
            "2.675 and 2.825");
  EXPECT_EQ(SummaryLine("out.dat", 12, {2.6, 2.7, 2.8, 2.9}, false, {0.05, 0.0125, 0.3}),
            "12 points written to out.dat, 4 passed their minimum; d: median 2.750, quartiles "
            "2.675 and 2.825; se(d): median 0.050");
  EXPECT_EQ(SummaryLine("out.dat", 12, {2.6, 2.7, 2.8, 2.9}, false, {}, 3),
            "12 points written to out.dat, 4 passed their minimum, 3 undefined; d: median 2.750, "
            "quartiles 2.675 and 2.825");
  EXPECT_EQ(SummaryLine("out.dat", 3, {}, true),
            "Stopped: 3 points written to out.dat, 0 passed their minimum");
}

}  // namespace
