#include "results/parasnis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Four points worked by hand: means 1.5 and 3, Sxx 5, Sxy 7, so slope 1.4 and intercept 0.9;
// residuals 0.1, 0.7, -1.7, 0.9 sum to squares of 4.2, so se(slope) = sqrt(4.2 / 2 / 5).
TEST(FitParasnis, MatchesAFitWorkedByHand) {
  const auto fit = FitParasnis({0, 1, 2, 3}, {1, 3, 2, 6});
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->count, 4u);
  EXPECT_NEAR(fit->slope, 1.4, 1e-15);
  EXPECT_NEAR(fit->intercept, 0.9, 1e-15);
  ASSERT_TRUE(fit->halfWidth95.has_value());
  EXPECT_NEAR(*fit->halfWidth95, 4.302652730 * std::sqrt(0.42), 1e-9);
}

// Each nte twice, with residuals +0.5 and -0.5: the least-squares slope is the true one exactly,
// and with m distinct nte one apart Sxx = m (m^2 - 1) / 6 and the squared residuals sum to m / 2.
// Far from zero (nte about 10^7, varying by 10), where sums about zero would lose the slope.
TEST(FitParasnis, RecoversAKnownSlopeFarFromZero) {
  const struct { double offset; double slope; } cases[] = {{0, 2.67}, {1e7, 2.67}, {-3e6, 1.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    constexpr int m = 10;
    std::vector<double> nte;
    std::vector<double> g;
    for (int k = 0; k < m; ++k) {
      for (const double residual : {0.5, -0.5}) {
        nte.push_back(c.offset + k);
        g.push_back(c.slope * (c.offset + k) + 3 + residual);
      }
    }
    const auto fit = FitParasnis(nte, g);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->slope, c.slope, 1e-9);
    const double sxx = m * (m * m - 1) / 6.0;
    const double variance = (m / 2.0) / (2 * m - 2);
    ASSERT_TRUE(fit->halfWidth95.has_value());
    EXPECT_NEAR(*fit->halfWidth95, StudentT975(2 * m - 2) * std::sqrt(variance / sxx), 1e-7);
  }
}

// The textbook one-pass formula in long double on a scattered set near zero, where it is sound.
TEST(FitParasnis, AgreesWithTheOnePassFormulaNearZero) {
  std::vector<double> nte;
  std::vector<double> g;
  for (int i = 0; i < 500; ++i) {
    const double x = std::sin(i * 0.37) * 40 + i * 0.01;
    nte.push_back(x);
    g.push_back(2.2 * x + std::cos(i * 1.3) * 3);
  }
  long double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < nte.size(); ++i) {
    sx += nte[i];
    sy += g[i];
    sxx += static_cast<long double>(nte[i]) * nte[i];
    sxy += static_cast<long double>(nte[i]) * g[i];
  }
  const long double n = nte.size();
  const double slope = static_cast<double>((n * sxy - sx * sy) / (n * sxx - sx * sx));
  const auto fit = FitParasnis(nte, g);
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->slope, slope, 1e-12);
}

TEST(FitParasnis, NeedsTwoPointsAndAVaryingNte) {
  EXPECT_FALSE(FitParasnis({}, {}).has_value());
  EXPECT_FALSE(FitParasnis({1}, {2}).has_value());
  EXPECT_FALSE(FitParasnis({5, 5, 5}, {1, 2, 3}).has_value());
  const auto two = FitParasnis({1, 2}, {3, 5});
  ASSERT_TRUE(two.has_value());
  EXPECT_DOUBLE_EQ(two->slope, 2);
  EXPECT_FALSE(two->halfWidth95.has_value());
}

TEST(StudentT975, FollowsTheTableIntoTheExpansion) {
  const struct { std::size_t degrees; double t; double tolerance; } cases[] = {
      {1, 12.706204736, 1e-9}, {2, 4.302652730, 1e-9}, {30, 2.042272456, 1e-9},
      {31, 2.039513446, 2e-6}, {60, 2.000297822, 1e-6}, {120, 1.979930405, 1e-6},
      {100000, 1.959983, 1e-5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(StudentT975(c.degrees), c.t, c.tolerance);
  }
}

}  // namespace
