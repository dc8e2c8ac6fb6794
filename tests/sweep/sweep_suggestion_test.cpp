#include "sweep/sweep_suggestion.h"

#include <gtest/gtest.h>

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
