#include "terrain/prism.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// A prism of 200 km × 200 km and 10 m below the origin is the Bouguer slab 2πGh within the
// share that the missing plate beyond it (of the order h/L) takes.
TEST(PrismAttraction, WideThinPrismIsTheSlab) {
  const double h = 10, half = 100000;
  const double slab = 2 * kPi * kUnitDensityGMgalPerM * h;
  EXPECT_NEAR(PrismAttraction(-half, half, -half, half, -h, 0), slab, slab * 1e-4);
  // Above the origin it pulls up as much.
  EXPECT_NEAR(PrismAttraction(-half, half, -half, half, 0, h), -slab, slab * 1e-4);
}

// A small prism far away is a point mass G m z / r³.
TEST(PrismAttraction, SmallFarPrismIsAPointMass) {
  struct Case {
    double x, y, z;
  };
  for (const Case c : {Case{1000, 0, -300}, Case{-700, 500, -50}, Case{300, -400, 800}}) {
    const double a = 2;  // a cube of 2 m
    const double r = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    const double point = kUnitDensityGMgalPerM * a * a * a * -c.z / (r * r * r);
    EXPECT_NEAR(PrismAttraction(c.x - 1, c.x + 1, c.y - 1, c.y + 1, c.z - 1, c.z + 1), point,
                std::abs(point) * 1e-5)
        << c.x << " " << c.y << " " << c.z;
  }
}

// A vertical cylinder of radius a and height h below a point on its axis:
// 2πG (h + a − sqrt(a² + h²)). The cylinder is summed from small prisms.
TEST(PrismAttraction, CylinderOnItsAxis) {
  const double a = 100, h = 60, depth = 20;  // the top 20 m below the point
  const int n = 200;
  const double cell = 2 * a / n;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = -a + (i + 0.5) * cell, y = -a + (j + 0.5) * cell;
      if (x * x + y * y > a * a) continue;
      sum += PrismAttraction(x - cell / 2, x + cell / 2, y - cell / 2, y + cell / 2,
                             -depth - h, -depth);
    }
  }
  const auto closed = [&](double d) { return d + a - std::sqrt(a * a + d * d); };
  const double cylinder =
      2 * kPi * kUnitDensityGMgalPerM * (closed(depth + h) - closed(depth));
  // The square cells along the rim stand in for the circle: about a cell's share of the rim.
  EXPECT_NEAR(sum, cylinder, cylinder * 2e-3);
}

// Exact with the origin on the surface, on an edge and on a corner: four prisms that meet below
// the origin, each with the origin on a corner of its top, make the prism they fill.
TEST(PrismAttraction, FourQuadrantsMakeThePrism) {
  const double whole = PrismAttraction(-50, 50, -30, 30, -40, 0);
  const double quadrants = PrismAttraction(-50, 0, -30, 0, -40, 0) +
                           PrismAttraction(0, 50, -30, 0, -40, 0) +
                           PrismAttraction(-50, 0, 0, 30, -40, 0) +
                           PrismAttraction(0, 50, 0, 30, -40, 0);
  EXPECT_NEAR(whole, quadrants, std::abs(whole) * 1e-12);
  EXPECT_TRUE(std::isfinite(PrismAttraction(0, 10, 0, 10, -10, 0)));
}

// The corrected line mass of a column is the prism to (a/s)⁴.
TEST(CorrectedLineMass, IsThePrismAtADistance) {
  for (const double s : {100.0, 300.0, 1000.0}) {
    const double prism = PrismAttraction(s - 15, s + 15, -15, 15, -250, 40);
    const double line = CorrectedLineMass(s, 0, 30, 30, -250, 40);
    EXPECT_NEAR(line, prism, std::abs(prism) * 0.05 * std::pow(30 / s, 4)) << s;
  }
}

}  // namespace
