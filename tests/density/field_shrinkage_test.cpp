#include "density/field_shrinkage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Local values on a 60 x 60 grid 500 m apart (30 km square), L = 4 km.
std::vector<LocalValue> Grid(double (*truth)(double x), double noiseSd, double se) {
  std::vector<LocalValue> local;
  std::uint64_t state = 12345;
  const auto uniform = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < 3600; ++i) {
    const double x = 500.0 * (i % 60);
    const double y = 500.0 * (i / 60);
    // Box-Muller, one of the pair.
    const double z = std::sqrt(-2 * std::log(1 - uniform())) * std::cos(6.283185307179586 * uniform());
    local.push_back({x, y, truth(x) + noiseSd * z, se});
  }
  return local;
}

double Constant(double) { return 2.67; }
double Step(double x) { return x < 15000 ? 2.35 : 2.85; }

// Local values that scatter no more than their noise (here four times their se, as neighbouring
// estimates sharing their rows make it) give the reference everywhere.
TEST(FieldShrinkage, ScatterWithinTheNoiseGivesTheReference) {
  const std::vector<LocalValue> local = Grid(Constant, 0.04, 0.01);
  const ShrinkResult shrunk = ShrinkTowardReference(local, 2.67, 4000);
  ASSERT_TRUE(shrunk.figures);
  EXPECT_FALSE(shrunk.figures->varies);
  EXPECT_NEAR(shrunk.figures->noiseSd, 0.04, 0.008);
  for (const ShrunkValue& v : shrunk.values) EXPECT_EQ(v.rho, 2.67);
}

// A clear step between two domains: the field follows the local values on both sides.
TEST(FieldShrinkage, AClearStepIsFollowed) {
  const std::vector<LocalValue> local = Grid(Step, 0.02, 0.005);
  const ShrinkResult shrunk = ShrinkTowardReference(local, 2.6, 4000);
  ASSERT_TRUE(shrunk.figures);
  EXPECT_TRUE(shrunk.figures->varies);
  for (std::size_t i = 0; i < local.size(); ++i) {
    EXPECT_NEAR(shrunk.values[i].rho, local[i].m, 0.01) << i;
    EXPECT_GT(shrunk.values[i].se, 0);
  }
}

// The between-station variance grows from 0 as the local values' scatter passes what the noise
// allows: the same survey a hair's breadth either side of that allowance gets nearly the same
// field, never the reference on one side and a field that follows the local values on the other.
TEST(FieldShrinkage, TheFieldIsContinuousAcrossTheAllowance) {
  // Noise, and a step of a size found by bisection where the scatter just passes the allowance.
  const std::vector<LocalValue> noise = Grid(Constant, 0.02, 0.005);
  const auto withStep = [&](double size) {
    std::vector<LocalValue> local = noise;
    for (LocalValue& v : local) v.m += size * (Step(v.x) - 2.6) - 0.07;
    return ShrinkTowardReference(local, 2.6, 4000);
  };
  double low = 0;
  double high = 1;
  ASSERT_FALSE(withStep(low).figures->varies);
  ASSERT_TRUE(withStep(high).figures->varies);
  while (high - low > 1e-7) {
    const double middle = (low + high) / 2;
    (withStep(middle).figures->varies ? high : low) = middle;
  }
  const ShrinkResult below = withStep(low);
  const ShrinkResult above = withStep(high);
  double largest = 0;
  for (std::size_t i = 0; i < noise.size(); ++i) {
    EXPECT_EQ(below.values[i].rho, 2.6);
    largest = std::max(largest, std::fabs(above.values[i].rho - below.values[i].rho));
  }
  EXPECT_LT(largest, 0.001);
  EXPECT_LT(above.figures->betweenSd, 0.002);
}

// One position only: nothing to compare, the values stay.
TEST(FieldShrinkage, OnePositionKeepsTheValues) {
  const std::vector<LocalValue> local = {{0, 0, 3.0, 0.1}, {0, 0, 3.0, 0.1}};
  const ShrinkResult shrunk = ShrinkTowardReference(local, 2.67, 4000);
  EXPECT_FALSE(shrunk.figures);
  EXPECT_EQ(shrunk.values[1].rho, 3.0);
}

}  // namespace
