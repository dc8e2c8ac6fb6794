#include "density/density_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Estimates on a grid of `spacingM` over a square of `sideM` from the origin, d the true density
// of a survey plus normal noise of `noise` (a fixed sequence), se = noise.
struct GridSurvey {
  std::vector<FieldEstimate> estimates;
  std::vector<FieldStation> stations;
};

template <typename Truth>
GridSurvey MakeGrid(double sideM, double spacingM, double noise, const Truth& truth) {
  GridSurvey survey;
  std::uint64_t state = 12345;
  const auto uniform = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state >> 11) + 0.5) * 0x1.0p-53;
  };
  for (double x = 0; x <= sideM; x += spacingM) {
    for (double y = 0; y <= sideM; y += spacingM) {
      const double normal =
          std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform());
      survey.estimates.push_back({x, y, truth(x) + noise * normal, noise});
      survey.stations.push_back({x, y});
    }
  }
  return survey;
}

FieldSettings Within(double radiusM) {
  FieldSettings settings;
  settings.radiusM = radiusM;
  settings.threads = 2;
  return settings;
}

// The largest |field - truth| over the stations that `counts` accepts.
template <typename Truth, typename Counts>
double LargestError(const GridSurvey& survey, const DensityField& field, const Truth& truth,
                    const Counts& counts) {
  double largest = 0;
  for (std::size_t i = 0; i < survey.stations.size(); ++i) {
    if (!counts(survey.stations[i])) continue;
    EXPECT_TRUE(field.values[i].rho.has_value());
    if (!field.values[i].rho) continue;
    largest = std::max(largest, std::fabs(*field.values[i].rho - truth(survey.stations[i].x)));
  }
  return largest;
}

// 41 x 41 estimates 1 km apart with noise 0.1 g/cm3, a field radius of 5 km: some 80 estimates
// per station, whose weighted median errs by about 1.25 x 0.1 / sqrt(80) = 0.014 (normal errors).
// A tolerance of 0.06 is four times that, so a correct field fails it by chance less than once in
// ten thousand stations of the grid, while a field that takes in a single estimate of the other
// side at 0.5 away or ignores the weights of a mixed window misses it.
constexpr double kSide = 40000;
constexpr double kSpacing = 1000;
constexpr double kNoise = 0.1;
constexpr double kTolerance = 0.06;

TEST(DensityField, RecoversAConstantDensity) {
  const auto truth = [](double) { return 2.67; };
  const GridSurvey survey = MakeGrid(kSide, kSpacing, kNoise, truth);
  const DensityField field = ComputeDensityField(survey.estimates, survey.stations, Within(5000));
  EXPECT_LT(LargestError(survey, field, truth, [](const FieldStation&) { return true; }),
            kTolerance);
  // An inner station sees the estimates of its disk, the standard error the scatter's.
  const FieldValue& centre = field.values[20 * 41 + 20];
  EXPECT_EQ(centre.n, 81);
  ASSERT_TRUE(centre.se);
  EXPECT_NEAR(*centre.se, 1.2533 * kNoise / std::sqrt(81.0), 0.005);
}

TEST(DensityField, KeepsEachSideOfAContact) {
  const auto truth = [](double x) { return x < 20500 ? 2.35 : 2.85; };
  const GridSurvey survey = MakeGrid(kSide, kSpacing, kNoise, truth);
  const DensityField field = ComputeDensityField(survey.estimates, survey.stations, Within(5000));
  // A station farther from the contact than the radius sees its own side alone.
  EXPECT_LT(LargestError(survey, field, truth,
                         [](const FieldStation& s) { return std::fabs(s.x - 20500) > 5000; }),
            kTolerance);
  // Closer, the weighted median still takes the side of most of its disk: 2.5 km from the contact
  // 80 % of the disk lies on the station's own side, which moves the median by 0.31 x the noise
  // (0.03), where a weighted mean would be 0.1 off.
  EXPECT_LT(LargestError(survey, field, truth,
                         [](const FieldStation& s) { return std::fabs(s.x - 20500) >= 2500; }),
            kTolerance + 0.03);
}

TEST(DensityField, OneWildEstimateMovesNothing) {
  const auto truth = [](double) { return 2.67; };
  GridSurvey survey = MakeGrid(kSide, kSpacing, kNoise, truth);
  survey.estimates[20 * 41 + 20].d = 40;  // with the others' se
  const DensityField field = ComputeDensityField(survey.estimates, survey.stations, Within(5000));
  EXPECT_LT(LargestError(survey, field, truth, [](const FieldStation&) { return true; }),
            kTolerance);
}

TEST(DensityField, WeighsByTheStandardError) {
  // Three estimates within reach: two poor ones at 3.0 and one good one at 2.0 outweighs them.
  const std::vector<FieldEstimate> estimates = {
      {0, 0, 3.0, 0.5}, {10, 0, 3.0, 0.5}, {0, 10, 2.0, 0.1}};
  const DensityField field = ComputeDensityField(estimates, {{5, 5}}, Within(100));
  ASSERT_TRUE(field.values[0].rho);
  EXPECT_EQ(*field.values[0].rho, 2.0);
  EXPECT_EQ(field.values[0].n, 3);
  // Without any se (the file had none), equal weights: the plain median.
  const std::vector<FieldEstimate> plain = {
      {0, 0, 3.0, std::nullopt}, {10, 0, 3.0, std::nullopt}, {0, 10, 2.0, std::nullopt}};
  EXPECT_EQ(*ComputeDensityField(plain, {{5, 5}}, Within(100)).values[0].rho, 3.0);
  // An se of zero outweighs every other.
  const std::vector<FieldEstimate> exact = {{0, 0, 3.0, 0.5}, {10, 0, 2.5, 0.0}};
  const FieldValue value = ComputeDensityField(exact, {{5, 5}}, Within(100)).values[0];
  EXPECT_EQ(*value.rho, 2.5);
  EXPECT_EQ(*value.se, 0.0);
}

TEST(DensityField, CountsTheRadiusItselfAndNothingBeyond) {
  const std::vector<FieldEstimate> estimates = {
      {0, 0, 2.0, 0.1}, {300, 400, 2.2, 0.1}, {300, 401, 9.0, 0.1}, {0, 0, 2.0, 0.1}};
  const std::vector<FieldStation> stations = {{0, 0}, {5000, 5000}};
  const DensityField field = ComputeDensityField(estimates, stations, Within(500));
  // (300, 400) lies at exactly 500 m; (300, 401) beyond; the repeated station counts once.
  EXPECT_EQ(field.values[0].n, 2);
  EXPECT_FALSE(field.values[1].rho);
  EXPECT_FALSE(field.values[1].se);
  EXPECT_EQ(field.values[1].n, 0);
}

TEST(DensityField, NoEstimateGivesAnEmptyField) {
  const DensityField field = ComputeDensityField({}, {{0, 0}, {1, 1}}, Within(500));
  ASSERT_EQ(field.values.size(), 2u);
  EXPECT_FALSE(field.values[0].rho);
  EXPECT_EQ(field.estimatesUsed, 0u);
}

TEST(DensityField, LeavesOutEstimatesOfLopsidedWindows) {
  // Stations 100 m apart on a 4 km square; d is biased along the west edge, as where a window
  // lies to one side of its station and takes up the regional gradient. A window of 1000 m cut
  // 450 m from its station has its mean position 0.2 of the radius away; the field's 2000 m reach
  // windows that lie whole within the square from every station.
  std::vector<FieldEstimate> estimates;
  std::vector<FieldStation> stations;
  for (double x = 0; x <= 4000; x += 100) {
    for (double y = 0; y <= 4000; y += 100) {
      estimates.push_back({x, y, x < 500 ? 3.5 : 2.67, 0.1});
      stations.push_back({x, y});
    }
  }
  FieldSettings settings = Within(2000);
  settings.windowRadiusM = 1000;
  const DensityField field = ComputeDensityField(estimates, stations, settings);
  EXPECT_GT(field.lopsidedLeftOut, 0u);
  EXPECT_EQ(field.estimatesUsed + field.lopsidedLeftOut, estimates.size());
  for (std::size_t i = 0; i < stations.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(field.values[i].rho);
    EXPECT_EQ(*field.values[i].rho, 2.67);
  }
}

// The grid of 41 x 41 estimates with noise 0.1 about 2.67 (a field radius of 5 km, shrunk toward
// 2.67) and, where `patch`, a dense body beneath its centre whose anomaly follows the relief: d
// 3.7 within 4 km of it, no rock's density, and 3.1 from 4 to 7 km, within the rock range but
// raised by the same body.
struct PatchCase {
  const char* name;
  bool patch;
};

TEST(DensityField, StationsNearValuesOutsideTheRockRangeTakeTheReference) {
  const PatchCase cases[] = {{"a dense body", true}, {"no estimate outside the range", false}};
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double centre = kSide / 2;
    GridSurvey survey = MakeGrid(kSide, kSpacing, kNoise, [](double) { return 2.67; });
    for (FieldEstimate& e : survey.estimates) {
      const double r = std::hypot(e.x - centre, e.y - centre);
      if (c.patch && r <= 4000) e.d += 1.03;
      if (c.patch && r > 4000 && r <= 7000) e.d += 0.43;
    }
    FieldSettings plain = Within(5000);
    plain.shrinkTo = 2.67;
    FieldSettings ruled = plain;
    ruled.rockRange = RockRange{1.5, 3.4};
    const DensityField before = ComputeDensityField(survey.estimates, survey.stations, plain);
    const DensityField field = ComputeDensityField(survey.estimates, survey.stations, ruled);
    ASSERT_TRUE(field.referenceSe);
    EXPECT_GT(*field.referenceSe, 0);
    EXPECT_LT(*field.referenceSe, 0.01);
    std::size_t near = 0;
    for (std::size_t i = 0; i < survey.stations.size(); ++i) {
      const FieldValue& value = field.values[i];
      const FieldValue& old = before.values[i];
      const double r = std::hypot(survey.stations[i].x - centre, survey.stations[i].y - centre);
      SCOPED_TRACE(r);
      ASSERT_TRUE(value.rho && old.rho);
      if (!c.patch || r > 12000 + 1e-9) {
        // No estimate outside the range lies within the radius: the field stays as it was.
        EXPECT_EQ(value.outside, 0);
      }
      const bool inRange = *old.rho >= 1.5 && *old.rho <= 3.4;
      if (c.patch && r >= 4000 && r <= 5000) {
        // Beside the body: raised by it, within the range before, and the reference now.
        EXPECT_TRUE(inRange);
        EXPECT_GT(*old.rho, 2.75);
      }
      const bool expectNear = inRange && value.outside > kMaxOutsideRockShare * value.n;
      EXPECT_EQ(value.nearOutside, expectNear);
      if (expectNear) {
        ++near;
        EXPECT_EQ(*value.rho, 2.67);
        EXPECT_EQ(value.se, field.referenceSe);
      } else {
        // A value outside the range is left as it is, for the caller to leave out, and so is
        // every value far enough from the estimates outside the range.
        EXPECT_EQ(*value.rho, *old.rho);
        EXPECT_EQ(value.se, old.se);
      }
      if (c.patch && r >= 4000 && r <= 5000) {
        EXPECT_TRUE(value.nearOutside);
      }
    }
    EXPECT_EQ(field.nearOutside, near);
    EXPECT_EQ(near > 0, c.patch);
  }
}

}  // namespace
