#include "sweep/sweep_suggestion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

PairFigures Pair(double inner, std::int64_t points, std::int64_t passed, std::size_t trusted,
                 double weightedMedian, double se) {
  PairFigures pair;
  pair.pair = {inner, inner * 5};
  pair.points = points;
  pair.passed = passed;
  DFigures figures;
  figures.count = trusted;
  figures.weightedMedian = weightedMedian;
  pair.figures = figures;
  pair.weightedMedianSe = se;
  return pair;
}

TEST(SuggestPair, TakesTheSmallestRadiiFromWhichTheAnswerHolds) {
  const struct { const char* name; std::vector<PairFigures> pairs; std::size_t suggested; } cases[] = {
      // Too few passed at the smallest radii; 2.66 and 2.68 agree within 2 x sqrt(0.01^2 * 2).
      {"plateau",
       {Pair(500, 1000, 300, 200, 2.1, 0.2), Pair(1000, 1000, 700, 500, 2.66, 0.01),
        Pair(2000, 1000, 900, 700, 2.68, 0.01), Pair(4000, 1000, 950, 800, 2.8, 0.005)},
       1},
      // No neighbours agree: the smallest standard error among the usable pairs.
      {"drifting",
       {Pair(1000, 1000, 700, 500, 2.4, 0.01), Pair(2000, 1000, 900, 700, 2.6, 0.008),
        Pair(4000, 1000, 950, 800, 2.8, 0.009)},
       1},
      // Too few trusted points everywhere: the pair with the most.
      {"poor",
       {Pair(1000, 100, 20, 10, 2.4, 0.1), Pair(2000, 100, 40, 25, 2.6, 0.1)},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto suggestion = SuggestPair(c.pairs);
    ASSERT_TRUE(suggestion.has_value());
    EXPECT_EQ(suggestion->pair, c.suggested) << suggestion->reason;
  }
  EXPECT_FALSE(SuggestPair({}).has_value());
}

PairFigures Judged(double inner, std::optional<double> criterion, double se) {
  PairFigures pair = Pair(inner, 1000, 1000, 600, 2.6, 0.01);
  pair.criterion = criterion;
  pair.criterionSe = se;
  pair.fieldRadiusM = inner * 10;
  return pair;
}

// The one-standard-error rule: the smallest radii within one standard error of the least
// criterion (the least's own standard error), an unusable or unjudged pair never.
TEST(SuggestPair, TakesTheSmallestRadiiWithinOneStandardErrorOfTheLeast) {
  const struct {
    const char* name;
    std::vector<PairFigures> pairs;
    std::size_t suggested;
  } cases[] = {
      {"least is smallest", {Judged(500, 1.0, 0.1), Judged(1000, 2.0, 0.1)}, 0},
      {"within the least's se", {Judged(500, 1.5, 0.01), Judged(1000, 1.0, 0.5)}, 0},
      {"at the bound", {Judged(500, 1.5, 0.01), Judged(1000, 1.0, 0.5), Judged(2000, 1.2, 0)}, 0},
      {"beyond it", {Judged(500, 1.6, 0.01), Judged(1000, 1.2, 0.5), Judged(2000, 1.0, 0.5)}, 1},
      {"the se of the others does not widen it",
       {Judged(500, 3.0, 5.0), Judged(1000, 1.0, 0.1)}, 1},
      {"unjudged pair skipped", {Judged(500, std::nullopt, 0), Judged(1000, 1.0, 0.2)}, 1},
      {"unusable pair skipped",
       {[] {
          PairFigures p = Judged(500, 0.5, 0.1);
          p.passed = 100;
          return p;
        }(),
        Judged(1000, 1.0, 0.2)},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto suggestion = SuggestPair(c.pairs);
    ASSERT_TRUE(suggestion.has_value());
    EXPECT_EQ(suggestion->pair, c.suggested) << suggestion->reason;
    EXPECT_NE(suggestion->reason.find("within one standard error of the least"),
              std::string::npos);
  }
}

// A survey of a million stations has weighted medians known to a few ten-thousandths: the reason
// says how close they agree, not "within 0.000".
TEST(SuggestPair, NamesATinyAgreementInSignificantDigits) {
  const auto suggestion = SuggestPair({Pair(1000, 1000000, 900000, 600000, 2.6701, 0.0001),
                                       Pair(2000, 1000000, 990000, 700000, 2.6702, 0.0001)});
  ASSERT_TRUE(suggestion.has_value());
  EXPECT_NE(suggestion->reason.find("(2.670) within 0.00028,"), std::string::npos)
      << suggestion->reason;
  const struct {
    double value;
    const char* text;
  } figures[] = {{2.6701, "2.670"}, {0, "0.000"}, {0.0005, "0.001"}, {0.00049, "0.00049"},
                 {-0.0002, "-0.0002"}, {3e-5, "3e-05"}, {1.25, "1.250"}};
  for (const auto& f : figures) EXPECT_EQ(FigureText(f.value), f.text) << f.value;
}

}  // namespace
