/*
 * Checks how radii in metres are read from option text, written back as text, joined into inner
 * and outer pairs, and chosen by default from a station spacing. The parsing and pairing functions
 * return an empty string on success and the whole message on failure, with the value itself in an
 * out parameter, so the tests pin the exact wording. Writing and parsing are tied together at the
 * end, where a written radius must parse back to the same double.
 */
#include "sweep/radius_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ParseRadiusList, TakesAscendingPositiveRadii) {
  std::vector<double> radii;
  EXPECT_EQ(ParseRadiusList("--inner", "500,1000,2.5e3", radii), "");
  EXPECT_EQ(radii, (std::vector<double>{500, 1000, 2500}));
}

TEST(RadiusText, WritesPlainDigitsThatReadBack) {
  const struct {
    double radiusM;
    const char* text;
  } cases[] = {{2500, "2500"},     {100000, "100000"}, {2e5, "200000"},
               {1500.5, "1500.5"}, {0.125, "0.125"},   {1e14, "100000000000000"},
               {1e15, "1e+15"},    {5e-324, "5e-324"}};
  for (const auto& c : cases) EXPECT_EQ(RadiusText(c.radiusM), c.text) << c.radiusM;
}

TEST(ParseRadiusList, NamesOptionAndValueOfABadList) {
  const std::string kBad = "--inner takes radii in metres above zero and at most 20000000, and ";
  const struct { const char* text; std::string problem; } cases[] = {
      {"", "--inner needs a comma-separated list of radii in metres, not ''"},
      {"500,-5", kBad + "'-5' in '500,-5' is not one"},
      {"0", kBad + "'0' in '0' is not one"},
      {"1000,500", "--inner takes ascending radii, and '500' follows '1000' in '1000,500'"},
      {"1000,1000", "--inner takes ascending radii, and '1000' follows '1000' in '1000,1000'"},
      {"1000,", kBad + "'' in '1000,' is not one"},
      {"1 000", kBad + "'1 000' in '1 000' is not one"},
      {"inf", kBad + "'inf' in 'inf' is not one"},
      {"1e999", kBad + "'1e999' in '1e999' is not one"},
      {"1e308", kBad + "'1e308' in '1e308' is not one"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The 7 stands for a caller's earlier value: a refused list must leave it untouched, even when
    // its first entries were good, as in '500,-5'.
    std::vector<double> radii{7};
    EXPECT_EQ(ParseRadiusList("--inner", c.text, radii), c.problem);
    EXPECT_EQ(radii, std::vector<double>{7});
  }
}

TEST(ParseOuterRatio, RefusesARatioOfOneOrLess) {
  double ratio = 5;
  for (const char* text : {"1", "0.5", "-3", "", "x", "nan"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseOuterRatio(text, ratio),
              std::string("--outer-ratio takes a number above 1, not '") + text + "'");
  }
  EXPECT_EQ(ParseOuterRatio("2.5", ratio), "");
  EXPECT_EQ(ratio, 2.5);
}

TEST(MakeRadiusPairs, PairsInnerWithOuterOrTheRatio) {
  std::vector<RadiusPair> pairs;
  EXPECT_EQ(MakeRadiusPairs({1000, 2000}, std::nullopt, 5, pairs), "");
  ASSERT_EQ(pairs.size(), 2u);
  // Without an outer list the ratio applies: 2000 * 5 = 10000.
  EXPECT_EQ(pairs[1].outerM, 10000);
  // The same vector is passed again: its first outer radius goes from 5000 to 1500, so old pairs
  // are replaced, and a given outer list overrides the ratio.
  EXPECT_EQ(MakeRadiusPairs({1000, 2000}, std::vector<double>{1500, 2500}, 5, pairs), "");
  EXPECT_EQ(pairs[0].outerM, 1500);
  EXPECT_EQ(MakeRadiusPairs({1000, 2000}, std::vector<double>{1500, 2000}, 5, pairs),
            "--outer radius '2000' is not above its inner radius '2000'");
  EXPECT_EQ(MakeRadiusPairs({1000, 2000}, std::vector<double>{1500}, 5, pairs),
            "--outer gives 1 radii for 2 inner radii");
}

struct LadderCase {
  double spacingM;
  std::vector<double> radii;
};

TEST(DefaultInnerRadii, TakesDoublingRadiiOfOneLadderFromOneAndAHalfSpacings) {
  // The first radius is the 1000 * 2^k nearest in log to 1.5 spacings, with at most four doublings
  // after it. For 2437 m that is 3655.5 m, so 4000; for 4e6 m it is 6e6 m, so 8192000, and the
  // third radius, 32768000, is above the limit of 20000000.
  const LadderCase cases[] = {
      {2437, {4000, 8000, 16000, 32000, 64000}},
      {100, {125, 250, 500, 1000, 2000}},
      // Surveys whose spacings differ by a hair either side of a step of the ladder share four
      // radii: 1.5 spacings 352.5 m lies nearer 250 m in log, 355.5 m nearer 500 m.
      {235, {250, 500, 1000, 2000, 4000}},
      {237, {500, 1000, 2000, 4000, 8000}},
      // Radii beyond the largest a radius may be are dropped.
      {4e6, {8192000, 16384000}},
      {2e7, {}},
      {0, {}},
      {-5, {}},
      {NAN, {}},
      {INFINITY, {}},
  };
  for (const LadderCase& c : cases) {
    EXPECT_EQ(DefaultInnerRadii(c.spacingM), c.radii) << c.spacingM;
  }
  // Tiny spacings give exact fractions of a metre that read back from their text.
  const std::vector<double> tiny = DefaultInnerRadii(0.01);
  ASSERT_FALSE(tiny.empty());
  // 1.5 spacings are 0.015 m, and 1000 / 65536 is about 0.01526 m. Scaling by a power of two is
  // exact here, so equality is a fair test.
  EXPECT_EQ(tiny.front(), std::ldexp(1000.0, -16));
  std::vector<double> back;
  EXPECT_EQ(ParseRadiusList("--inner", RadiusText(tiny.front()), back), "");
  EXPECT_EQ(back.front(), tiny.front());
}

}  // namespace
