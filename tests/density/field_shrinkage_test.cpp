#include "density/field_shrinkage.h"

#include <gtest/gtest.h>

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

// One position only: nothing to compare, the values stay.
TEST(FieldShrinkage, OnePositionKeepsTheValues) {
  const std::vector<LocalValue> local = {{0, 0, 3.0, 0.1}, {0, 0, 3.0, 0.1}};
  const ShrinkResult shrunk = ShrinkTowardReference(local, 2.67, 4000);
  EXPECT_FALSE(shrunk.figures);
  EXPECT_EQ(shrunk.values[1].rho, 3.0);
}

}  // namespace
