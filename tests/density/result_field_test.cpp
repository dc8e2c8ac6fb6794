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

// A field value outside the rock range is no density: rho_field, its se and bouguer_field stay
// empty, the note says why and the counts say how many; a station without a trusted estimate
// within the radius gets its own note. Two groups 100 km apart: d 4.2 in eight stations (the
// anomaly following the relief), 2.6 in ten, and a station far from both.
TEST(ResultField, AValueOutsideTheRockRangeIsNoDensity) {
  std::vector<PointRecord> points;
  std::vector<DiskRingResult> results;
  for (int i = 0; i < 19; ++i) {
    PointRecord point;
    const bool far = i == 18;
    const bool high = i < 8;
    const int at = high ? i : i - 8;
    point.x = far ? 500000 : (high ? 0 : 100000) + 1000.0 * (at % 3);
    point.y = 1000.0 * (at / 3);
    point.nte = 10;
    point.faa = 30;
    point.point = i + 1;
    points.push_back(point);
    DiskRingResult result;
    result.passed = !far;
    result.n = result.N = 10;
    result.d = high ? 4.2 : 2.6;
    if (!far) result.se_d = 0.05;
    results.push_back(result);
  }
  {
    ResultFieldSettings settings;
    settings.radiusM = 3000;
    settings.shrink = false;
    settings.threads = 1;
    const ResultField field = ComputeResultField(points, results, settings);
    EXPECT_EQ(field.outsideRockRange, 8u);
    EXPECT_EQ(field.noTrustedEstimate, 1u);
    EXPECT_EQ(field.withValue, 10u);
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      const FieldColumns& c = field.columns[i];
      const FieldNote expected = i == 18  ? FieldNote::kNoTrustedEstimate
                                 : i < 8 ? FieldNote::kOutsideRockRange
                                         : FieldNote::kNone;
      EXPECT_EQ(c.note, expected);
      EXPECT_EQ(c.rho.has_value(), expected == FieldNote::kNone);
      EXPECT_EQ(c.rhoSe.has_value(), expected == FieldNote::kNone);
      EXPECT_EQ(c.bouguerField.has_value(), expected == FieldNote::kNone);
      EXPECT_TRUE(c.bouguerReference.has_value());
      EXPECT_EQ(c.n > 0, i != 18);
    }
    // A wider range takes them in.
    settings.rockHigh = 4.5;
    EXPECT_EQ(ComputeResultField(points, results, settings).outsideRockRange, 0u);
  }
}

}  // namespace
