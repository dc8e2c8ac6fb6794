#include "crs/graticule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MakeGraticule, DrawsMeridiansAndParallelsWhereProjPutsThem) {
  // UTM zone 34S around 21 E, 30 S: the zone's central meridian 21 E is the line x = 500000.
  const Crs utm = ParseCrsOption("EPSG:32734");
  const Graticule graticule = MakeGraticule(utm, 300000, 6500000, 700000, 6900000, 5);
  EXPECT_EQ(graticule.stepDegrees, 1);
  bool central = false;
  bool parallel = false;
  for (const GraticuleLine& line : graticule.lines) {
    ASSERT_GE(line.points.size(), 2u);
    if (line.meridian && line.degrees == 21) {
      central = true;
      for (const MapPoint& p : line.points) EXPECT_NEAR(p.x, 500000, 1e-6);
    }
    if (!line.meridian && line.degrees == -30) {
      parallel = true;
      // On the central meridian 30 S has the northing 6,681,214.65 m (WGS 84, k0 0.9996).
      double nearestX = 1e300;
      double yThere = 0;
      for (const MapPoint& p : line.points) {
        if (std::fabs(p.x - 500000) < nearestX) {
          nearestX = std::fabs(p.x - 500000);
          yThere = p.y;
        }
      }
      // The line is sampled a few kilometres either side of 21 E, where a parallel bows by metres.
      EXPECT_NEAR(yThere, 6681214.65, 5);
    }
  }
  EXPECT_TRUE(central);
  EXPECT_TRUE(parallel);
}

TEST(MakeGraticule, IsEmptyForAnEmptyRectangle) {
  EXPECT_TRUE(MakeGraticule(ParseCrsOption("EPSG:32734"), 1, 1, 1, 2).lines.empty());
}

TEST(DegreeLabel, NamesTheHemisphere) {
  const struct {
    double degrees;
    bool meridian;
    const char* label;
  } cases[] = {{22, true, "22\u00b0E"},   {-22.5, true, "22.5\u00b0W"},
               {-34, false, "34\u00b0S"}, {0.25, false, "0.25\u00b0N"},
               {0, true, "0\u00b0"},      {-0.0001, false, "0\u00b0"}};
  for (const auto& c : cases) EXPECT_EQ(DegreeLabel(c.degrees, c.meridian), c.label) << c.degrees;
}

}  // namespace
