#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "density/disk_ring_estimate.h"

namespace {

// The test that Add made before it compared squared distances: the square root in extended
// precision, stored as a double, against the radius.
bool DistanceWithin(double squaredDistance, double radiusM) {
  return static_cast<double>(std::sqrt(static_cast<long double>(squaredDistance))) <= radiusM;
}

// Both tests agree on the squared distances around the limit, around the rounded square of the
// radius, and on the extremes.
void ExpectSameZones(double radiusM) {
  SCOPED_TRACE(radiusM);
  const double limit = SquaredDistanceLimit(radiusM);
  const double square = static_cast<double>(static_cast<long double>(radiusM) * radiusM);
  for (double centre : {limit, square, 0.0, DBL_MAX, DBL_TRUE_MIN}) {
    if (!(centre >= 0) || std::isinf(centre)) continue;
    double below = centre;
    double above = centre;
    for (int step = 0; step < 4; ++step) {
      for (const double s : {below, above}) {
        ASSERT_EQ(s <= limit, DistanceWithin(s, radiusM)) << "squared distance " << s;
      }
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, std::numeric_limits<double>::infinity());
    }
  }
}

TEST(SquaredDistanceLimit, AgreesWithTheStoredSquareRoot) {
  for (const double radius :
       {0.0, 1.0, 2.0, 1000.0, 5000.0, 0.1, 0.3, 1e-3, 1234.5678, 1e-160, 4.9e-324, 1e154,
        1.3407807929942596e154, 1e200, DBL_MAX, -0.0, -1.0, -DBL_MAX}) {
    ExpectSameZones(radius);
  }
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 200000; ++i) {
    ExpectSameZones(mantissa(random) * std::pow(10.0, exponent(random)));
    if (HasFatalFailure()) return;
  }
}

TEST(SquaredDistanceLimit, IsNegativeForANegativeRadius) {
  EXPECT_EQ(SquaredDistanceLimit(-1e-300), -1);
  EXPECT_EQ(SquaredDistanceLimit(0), 0);
}

}  // namespace
