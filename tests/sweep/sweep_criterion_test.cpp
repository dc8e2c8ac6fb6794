#include "sweep/sweep_criterion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "sweep/sweep_suggestion.h"

namespace {

// A 50 x 50 grid of stations 100 m apart over rough relief, the anomaly densityAt(station) nte
// plus a little noise, from the noise's seed.
template <typename DensityAt>
std::vector<PointRecord> RoughGrid(std::uint64_t seed, const DensityAt& densityAt) {
  std::vector<PointRecord> points;
  std::uint64_t state = seed;
  const auto noise = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  for (int i = 0; i < 2500; ++i) {
    PointRecord p;
    p.x = 100.0 * (i % 50);
    p.y = 100.0 * (i / 50);
    p.point = i + 1;
    const double height = 500 + 120 * std::sin(p.x / 170) * std::cos(p.y / 230) + 60 * noise();
    p.nte = 0.04193 * height;
    p.faa = densityAt(p) * p.nte + 0.02 * noise();
    points.push_back(p);
  }
  return points;
}

// A 50 x 50 grid of stations 100 m apart over rough relief, the anomaly 2.67 nte plus a little
// noise, and every station's estimate of d the same. The criterion is about 0 for the true
// density and grows with the error of a wrong one.
TEST(SweepCriterion, TheTrueDensityLeavesTheLeastRoughness) {
  const std::vector<PointRecord> points = RoughGrid(7, [](const PointRecord&) { return 2.67; });
  const JudgedStations judged = FindJudgedStations(points, 200);
  ASSERT_EQ(judged.station.size(), points.size());
  std::vector<double> criteria;
  std::vector<double> errors;
  for (const double density : {2.67, 2.5, 2.2}) {
    std::vector<FieldEstimate> trusted;
    for (const PointRecord& p : points) trusted.push_back({p.x, p.y, density, 0.01});
    const PairCriterion c =
        EvaluatePairCriterion(points, judged, trusted, density, 500, 1.5, 3.4);
    ASSERT_TRUE(c.value);
    // Both field radii give the same uniform field: the smoother, the larger, is taken.
    EXPECT_EQ(c.fieldRadiusM, 1000);
    EXPECT_GE(c.se, 0);
    criteria.push_back(*c.value);
    errors.push_back(c.se);
  }
  EXPECT_LT(std::fabs(criteria[0]), 0.01 * criteria[1]);
  EXPECT_LT(criteria[1], criteria[2]);

  // The suggestion takes the pair of the least criterion among the usable ones, the others lying
  // well beyond its standard error.
  std::vector<PairFigures> pairs(3);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i].pair = {100.0 * static_cast<double>(i + 1), 500.0 * static_cast<double>(i + 1)};
    pairs[i].points = pairs[i].passed = 1000;
    DFigures figures;
    figures.count = 500;
    figures.weightedMedian = 2.6;
    pairs[i].figures = figures;
    pairs[i].weightedMedianSe = 0.01;
    pairs[i].criterion = criteria[2 - i];
    pairs[i].criterionSe = errors[2 - i];
    pairs[i].fieldRadiusM = pairs[i].pair.outerM;
  }
  const auto suggestion = SuggestPair(pairs);
  ASSERT_TRUE(suggestion);
  EXPECT_EQ(suggestion->pair, 2u);
}

// The field radius of a pair by the same rule, its settings in ascending order.
TEST(OneStandardErrorChoice, TakesTheFirstSettingWithinOneStandardErrorOfTheLeast) {
  const auto setting = [](std::optional<double> value, double se, double radius) {
    PairCriterion c;
    c.value = value;
    c.se = se;
    c.fieldRadiusM = radius;
    return c;
  };
  const struct { const char* name; std::vector<PairCriterion> tried; double radius; } cases[] = {
      {"first is least", {setting(1.0, 0.1, 500), setting(2.0, 0.1, 1000)}, 500},
      {"first within", {setting(1.1, 0.0, 500), setting(1.0, 0.2, 1000)}, 500},
      {"first beyond", {setting(1.3, 0.0, 500), setting(1.0, 0.2, 1000)}, 1000},
      {"first without value", {setting(std::nullopt, 0, 500), setting(1.0, 0.2, 1000)}, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PairCriterion chosen = OneStandardErrorChoice(c.tried);
    ASSERT_TRUE(chosen.value);
    EXPECT_EQ(chosen.fieldRadiusM, c.radius);
  }
  EXPECT_FALSE(OneStandardErrorChoice({setting(std::nullopt, 0, 500)}).value);
  EXPECT_FALSE(OneStandardErrorChoice({}).value);
}

// The east of the grid holds a dense body whose anomaly follows the relief (faa = 3.2 nte there),
// and two fifths of its estimates lie beyond the rock range: its field is the reference, 2.67, so
// that the anomaly stays in the Bouguer anomaly. The criterion judges the stations whose field is
// a density of their own, not the anomaly that the rule keeps on purpose: it stays near 0, where
// judging the east with the reference would count the whole body as the field's error.
TEST(SweepCriterion, DoesNotJudgeStationsNearValuesOutsideTheRockRange) {
  const double bodyFromX = 3500;
  const std::vector<PointRecord> points =
      RoughGrid(11, [&](const PointRecord& p) { return p.x >= bodyFromX ? 3.2 : 2.67; });
  std::vector<FieldEstimate> trusted;
  std::vector<FieldEstimate> reference;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointRecord& p = points[i];
    const bool body = p.x >= bodyFromX;
    trusted.push_back({p.x, p.y, body ? (i % 5 <= 1 ? 3.7 : 3.2) : 2.67, 0.01});
    reference.push_back({p.x, p.y, 2.67, 0.01});
  }
  const JudgedStations judged = FindJudgedStations(points, 200);
  const PairCriterion ruled =
      EvaluatePairCriterion(points, judged, trusted, 2.67, 500, 1.5, 3.4);
  const PairCriterion everywhere =
      EvaluatePairCriterion(points, judged, reference, 2.67, 500, 1.5, 3.4);
  ASSERT_TRUE(ruled.value && everywhere.value);
  EXPECT_LT(std::fabs(*ruled.value), 0.01 * *everywhere.value);
  // A pair whose reference no rock has has no field to judge.
  EXPECT_FALSE(EvaluatePairCriterion(points, judged, reference, 3.6, 500, 1.5, 3.4).value);
  EXPECT_FALSE(EvaluatePairCriterion(points, judged, reference, 1.4, 500, 1.5, 3.4).value);
}

}  // namespace
