#include "sweep/sweep_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/result_statistics.h"

namespace {

// The weighted median of counts against WeightedMedian of the sample written out in full, in
// random order, on samples with ties of value, of weight and of the half total.
TEST(WeightedMedianOfCounts, AgreesWithTheWeightedMedianOfTheWrittenOutSample) {
  std::mt19937_64 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t n = 1 + random() % 12;
    std::vector<double> values, errors;
    std::vector<std::uint32_t> counts;
    for (std::size_t i = 0; i < n; ++i) {
      values.push_back(i == 0 ? 2.0 : values.back() + static_cast<double>(random() % 3) * 0.25);
      errors.push_back(trial % 7 == 0 ? 0.5 : 0.1 * static_cast<double>(1 + random() % 4));
      counts.push_back(static_cast<std::uint32_t>(random() % 3));
    }
    std::vector<double> sampleValues, sampleErrors;
    for (std::size_t i = 0; i < n; ++i) {
      sampleValues.insert(sampleValues.end(), counts[i], values[i]);
      sampleErrors.insert(sampleErrors.end(), counts[i], errors[i]);
    }
    // Within one value WeightedMedianOfCounts wants the larger se first, as WeightedMedian sorts.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return values[a] != values[b] ? values[a] < values[b] : errors[a] > errors[b];
    });
    std::vector<double> v, e;
    std::vector<std::uint32_t> c;
    for (const std::size_t i : order) {
      v.push_back(values[i]);
      e.push_back(errors[i]);
      c.push_back(counts[i]);
    }
    EXPECT_EQ(WeightedMedianOfCounts(v, e, c), WeightedMedian(sampleValues, sampleErrors));
  }
}

// Draws from a normal sample: the standard error of its median is about 1.2533 sigma / sqrt(n)
// (equal weights); the bootstrap's figure lies within a fifth of it, and the same seed repeats it.
TEST(BootstrapWeightedMedianSe, MatchesTheMediansKnownSpreadAndRepeats) {
  std::mt19937_64 random(3);
  std::normal_distribution<double> normal(2.67, 0.2);
  DSample sample;
  for (int i = 0; i < 2000; ++i) {
    sample.d.push_back(normal(random));
    sample.se.push_back(0.1);
  }
  const auto se = BootstrapWeightedMedianSe(sample, 400, kBootstrapSeed);
  ASSERT_TRUE(se.has_value());
  const double expected = 1.2533 * 0.2 / std::sqrt(2000.0);
  EXPECT_NEAR(*se, expected, expected / 5);
  EXPECT_EQ(BootstrapWeightedMedianSe(sample, 400, kBootstrapSeed), se);
  // Shared among threads, the resamples are the same: the figure, bit for bit.
  for (const int threads : {1, 2, 3, 7}) {
    EXPECT_EQ(BootstrapWeightedMedianSe(sample, 400, kBootstrapSeed, threads), se) << threads;
  }
  EXPECT_FALSE(BootstrapWeightedMedianSe(DSample{{2.5}, {0.1}}, 400, 1).has_value());
}

}  // namespace

namespace {

// A pair's figures do not depend on the threads of its bootstrap, bit for bit: five pairs of
// estimates of their own spread, one without any passed point.
TEST(PairValues, FiguresAreTheSameOnAnyNumberOfThreads) {
  std::mt19937_64 random(11);
  std::vector<PairValues> pairs(5);
  for (std::size_t pair = 0; pair < 4; ++pair) {
    std::normal_distribution<double> d(2.0 + 0.1 * pair, 0.3 + 0.2 * pair);
    std::uniform_real_distribution<double> se(0.01, 0.5);
    for (int i = 0; i < 700; ++i) {
      DiskRingResult result;
      result.passed = i % 9 != 0;
      result.d = d(random);
      if (i % 13 != 0) result.se_d = se(random);
      pairs[pair].Take(PointRecord{}, result);
    }
  }
  pairs[4].Take(PointRecord{}, DiskRingResult{});
  for (std::size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    const RadiusPair radii{100.0 * (p + 1), 500.0 * (p + 1)};
    const PairFigures one = pairs[p].Figures(radii, 1);
    const PairFigures many = pairs[p].Figures(radii, 7);
    EXPECT_EQ(many.pair.innerM, radii.innerM);
    EXPECT_EQ(many.points, one.points);
    EXPECT_EQ(many.passed, one.passed);
    EXPECT_EQ(many.medianSe, one.medianSe);
    EXPECT_EQ(many.weightedMedianSe, one.weightedMedianSe);
    ASSERT_EQ(many.figures.has_value(), one.figures.has_value());
    if (one.figures) {
      EXPECT_EQ(many.figures->count, one.figures->count);
      EXPECT_EQ(many.figures->quartiles.median, one.figures->quartiles.median);
      EXPECT_EQ(many.figures->medianAbsoluteDeviation, one.figures->medianAbsoluteDeviation);
      EXPECT_EQ(many.figures->weightedMedian, one.figures->weightedMedian);
    }
    EXPECT_EQ(p == 4, !many.figures.has_value());
  }
  EXPECT_TRUE(pairs[0].Figures({100, 500}).weightedMedianSe.has_value());
}

}  // namespace

namespace {

// Working each pair out when the sweep is done with it gives the figures of every pair's values
// kept to the end, bit for bit, and hands the judge the same trusted estimates: pairs
// done in turn, one never done (worked out at the end), one without a passed point.
TEST(PairByPairFigures, GivesTheFiguresOfTheWholeCollection) {
  std::vector<RadiusPair> radii;
  for (int p = 0; p < 5; ++p) radii.push_back({100.0 * (p + 1), 500.0 * (p + 1)});
  std::vector<PairValues> whole(5);
  // The judge's mark of the trusted estimates: their number and the sum of their values.
  const auto mark = [](PairFigures& figures, const std::vector<FieldEstimate>& trusted) {
    double sum = 0;
    for (const FieldEstimate& e : trusted) sum += e.x + 3 * e.y + 7 * e.d + (e.se ? *e.se : -1);
    figures.criterion = static_cast<double>(trusted.size());
    figures.criterionSe = sum;
  };
  PairByPairFigures byPair(radii, [&](PairFigures& figures, const auto& trusted) {
    mark(figures, trusted());
  });
  std::mt19937_64 random(5);
  for (std::size_t pair = 0; pair < 4; ++pair) {
    std::normal_distribution<double> d(2.0 + 0.1 * pair, 0.3 + 0.2 * pair);
    std::uniform_real_distribution<double> se(0.01, 0.5);
    std::uniform_real_distribution<double> xy(0, 1e4);
    for (int i = 0; i < 900; ++i) {
      DiskRingResult result;
      result.passed = i % 7 != 0;
      result.undefined = i % 50 == 0;
      result.d = d(random);
      if (i % 11 != 0) result.se_d = se(random);
      PointRecord point;
      point.x = xy(random);
      point.y = xy(random);
      whole[pair].Take(point, result);
      byPair.Take(pair, point, result);
    }
    if (pair != 2) byPair.PairDone(pair);
  }
  whole[4].Take(PointRecord{}, DiskRingResult{});
  byPair.Take(4, PointRecord{}, DiskRingResult{});
  byPair.PairDone(4);
  const std::vector<PairFigures> figures = byPair.Figures();
  ASSERT_EQ(figures.size(), 5u);
  for (std::size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    PairFigures judged = whole[p].Figures(radii[p]);
    mark(judged, whole[p].TrustedEstimates());
    EXPECT_EQ(figures[p].pair.outerM, radii[p].outerM);
    EXPECT_EQ(figures[p].points, judged.points);
    EXPECT_EQ(figures[p].passed, judged.passed);
    EXPECT_EQ(figures[p].undefined, judged.undefined);
    EXPECT_EQ(figures[p].medianSe, judged.medianSe);
    EXPECT_EQ(figures[p].weightedMedianSe, judged.weightedMedianSe);
    EXPECT_EQ(figures[p].criterion, judged.criterion);
    EXPECT_EQ(figures[p].criterionSe, judged.criterionSe);
    ASSERT_EQ(figures[p].figures.has_value(), judged.figures.has_value());
    if (judged.figures) {
      EXPECT_EQ(figures[p].figures->count, judged.figures->count);
      EXPECT_EQ(figures[p].figures->quartiles.lower, judged.figures->quartiles.lower);
      EXPECT_EQ(figures[p].figures->quartiles.median, judged.figures->quartiles.median);
      EXPECT_EQ(figures[p].figures->quartiles.upper, judged.figures->quartiles.upper);
      EXPECT_EQ(figures[p].figures->weightedMedian, judged.figures->weightedMedian);
    }
  }
  EXPECT_GT(*figures[0].criterion, 0);
}

// What a judge throws on its thread comes out of Figures, the first pair's first.
TEST(PairByPairFigures, PassesOnWhatTheJudgeThrows) {
  PairByPairFigures byPair({{100, 500}, {200, 1000}, {300, 1500}},
                           [](PairFigures& figures, const auto&) {
                             if (figures.pair.innerM > 100) {
                               throw std::runtime_error(std::to_string(figures.pair.innerM));
                             }
                           });
  for (std::size_t pair = 0; pair < 3; ++pair) {
    byPair.Take(pair, PointRecord{}, DiskRingResult{});
    byPair.PairDone(pair);
  }
  try {
    byPair.Figures();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).substr(0, 3), "200");
  }
}

}  // namespace
