#include "density/result_field.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A run's estimates on a 5 x 5 grid 1 km apart, d 2.67 with se 0.05, but one wild estimate (d 9)
// whose se is a thousand times smaller, as a window whose bound of the error comes out loosest.
// Weighed by 1/se^2 alone it would carry every station within the radius; the field weighs an se
// below half the median se as half the median, as the summary's weighted median does, so the
// others keep the field at 2.67.
TEST(ResultField, AnEstimateWithATinySeDoesNotDecideTheField) {
  std::vector<PointRecord> points;
  std::vector<DiskRingResult> results;
  for (int i = 0; i < 25; ++i) {
    PointRecord point;
    point.x = 1000.0 * (i % 5);
    point.y = 1000.0 * (i / 5);
    point.point = i + 1;
    points.push_back(point);
    DiskRingResult result;
    result.passed = true;
    result.n = result.N = 10;
    const bool wild = i == 12;
    result.d = wild ? 9.0 : 2.67;
    result.se_d = wild ? 0.00005 : 0.05;
    results.push_back(result);
  }
  ResultFieldSettings settings;
  settings.radiusM = 1500;
  settings.threads = 1;
  const ResultField field = ComputeResultField(points, results, settings);
  ASSERT_EQ(field.columns.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(field.columns[i].rho.has_value());
    EXPECT_EQ(*field.columns[i].rho, 2.67);
  }
}

}  // namespace
