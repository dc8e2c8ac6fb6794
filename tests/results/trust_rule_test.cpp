/*
 * A limit is derived from the standard errors, the d values that keep to it are selected, and
 * summary figures are computed from that selection. MakeTrustRule, SelectTrusted and
 * ComputeDFigures run in this order, each on the result of the one before. Without any standard
 * error there is no limit and each passed point is used.
 */
#include "results/trust_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr std::nullopt_t kNone = std::nullopt;

TEST(TrustRule, TrustsSeUpToTwiceItsMedian) {
  // In the first case the known errors 0.1, 0.2, 0.3, 1.0 have the median 0.25, so the limit is
  // 0.5. That leaves out the d of 50 and also the point without an error, since a limit exists. A
  // limit of 0 still admits errors of 0.
  const struct {
    const char* name;
    std::vector<double> d;
    std::vector<std::optional<double>> se;
    std::optional<double> limit;
    std::vector<double> trusted;
  } cases[] = {
      {"a wild d with a large se, one without se",
       {2.6, 2.7, 2.8, 50, 3.0},
       {0.1, 0.2, 0.3, 1.0, kNone},
       0.5,
       {2.6, 2.7, 2.8}},
      {"se exactly at the limit is trusted", {1, 2, 3}, {0.1, 0.1, 0.2}, 0.2, {1, 2, 3}},
      {"no se known: every passed point", {2, 3, 40}, {}, std::nullopt, {2, 3, 40}},
      {"none has an se: every passed point", {2, 40}, {kNone, kNone}, std::nullopt, {2, 40}},
      {"all se zero", {2, 3}, {0.0, 0.0}, 0, {2, 3}},
      {"no passed point", {}, {}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TrustRule rule = MakeTrustRule(c.se);
    EXPECT_EQ(rule.seLimit, c.limit);
    // Starts at a value that no case expects, so SelectTrusted has to set it even when nothing is
    // left out.
    std::size_t leftOut = 99;
    const DSample sample = SelectTrusted(rule, c.d, c.se, leftOut);
    EXPECT_EQ(sample.d, c.trusted);
    EXPECT_EQ(leftOut, c.d.size() - c.trusted.size());
  }
}

TEST(TrustRule, FiguresOfTheTrustedPoints) {
  const std::vector<double> d = {2.6, 2.7, 2.8, 50, 3.0};
  const std::vector<std::optional<double>> se = {0.1, 0.2, 0.3, 1.0, kNone};
  std::size_t leftOut = 0;
  // Three points remain, so the lower quartile lies halfway between 2.6 and 2.7.
  const auto figures = ComputeDFigures(SelectTrusted(MakeTrustRule(se), d, se, leftOut));
  ASSERT_TRUE(figures.has_value());
  EXPECT_EQ(figures->count, 3u);
  EXPECT_DOUBLE_EQ(figures->quartiles.lower, 2.65);
  EXPECT_DOUBLE_EQ(figures->quartiles.median, 2.7);
  EXPECT_DOUBLE_EQ(figures->quartiles.upper, 2.75);
  EXPECT_NEAR(figures->medianAbsoluteDeviation, 0.1, 1e-12);
  EXPECT_EQ(figures->weightedMedian, 2.6);  // weights 1, 1/4 and 1/9

  // Without standard errors there is nothing to weigh by: the weighted median is absent and the
  // other figures are still given.
  const auto withoutSe = ComputeDFigures({{2, 3, 40}, {}});
  ASSERT_TRUE(withoutSe.has_value());
  EXPECT_EQ(withoutSe->quartiles.median, 3);
  EXPECT_EQ(withoutSe->medianAbsoluteDeviation, 1);
  EXPECT_FALSE(withoutSe->weightedMedian.has_value());
  EXPECT_FALSE(ComputeDFigures({}).has_value());
}

}  // namespace
