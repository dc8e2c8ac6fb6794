#include "import/gravity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// GRS80 (H. Moritz, Geodetic Reference System 1980, Bulletin Géodésique 54, 1980): normal gravity
// at the equator 9.7803267715 m/s² and at the poles 9.8321863685 m/s², and the series
// γ = γe (1 + 0.0052790414 sin²φ + 0.0000232718 sin⁴φ + 0.0000001262 sin⁶φ + 0.0000000007 sin⁸φ)
// that is good to 1e-4 mGal.
constexpr double kEquatorMgal = 978032.67715;
constexpr double kPoleMgal = 983218.63685;

double SeriesNormalGravity(double latitudeDeg) {
  const double s = std::sin(latitudeDeg * 3.14159265358979323846 / 180.0);
  const double s2 = s * s;
  return kEquatorMgal *
         (1 + s2 * (0.0052790414 + s2 * (0.0000232718 + s2 * (0.0000001262 + s2 * 0.0000000007))));
}

TEST(NormalGravityGrs80, MatchesThePublishedValues) {
  EXPECT_NEAR(NormalGravityGrs80(0), kEquatorMgal, 1e-9);
  EXPECT_NEAR(NormalGravityGrs80(90), kPoleMgal, 1e-5);
  EXPECT_NEAR(NormalGravityGrs80(-90), kPoleMgal, 1e-5);
  for (const double latitude : {-67.5, -30.25, 10.0, 45.0, 60.0, 90.0}) {
    SCOPED_TRACE(latitude);
    EXPECT_NEAR(NormalGravityGrs80(latitude), SeriesNormalGravity(latitude), 2e-4);
  }
}

TEST(FreeAirAnomaly, IsGravityLessNormalGravityPlusTheGradientTimesHeight) {
  EXPECT_NEAR(FreeAirAnomaly(978032.67715, 0, 0), 0, 1e-9);
  EXPECT_NEAR(FreeAirAnomaly(980619.0, 45, 100), 980619.0 - SeriesNormalGravity(45) + 30.86, 2e-4);
}

TEST(BouguerSlab, IsTwoPiGPerUnitDensity) {
  // 2π · 6.674e-11 m³/(kg s²) · 1000 kg/m³ = 4.1933979e-7 s⁻², i.e. 0.041933979 mGal per metre.
  EXPECT_NEAR(BouguerSlabPerMetre(), 0.041933979, 1e-9);
  EXPECT_NEAR(BouguerSlab(1000), 41.933979, 1e-6);
  EXPECT_EQ(BouguerSlab(0), 0);
}

}  // namespace
