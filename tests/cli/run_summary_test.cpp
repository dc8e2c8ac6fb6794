#include "cli/run_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ComputeQuartiles, InterpolatesBetweenOrderStatistics) {
  const struct {
    std::vector<double> values;
    Quartiles expected;
  } cases[] = {
      {{2.5}, {2.5, 2.5, 2.5}},
      {{4, 1, 3, 2}, {1.75, 2.5, 3.25}},
      {{5, 1, 4, 2, 3}, {2, 3, 4}},
      {{-1, 10, 0}, {-0.5, 0, 5}},
  };
  for (const auto& c : cases) {
    const auto q = ComputeQuartiles(c.values);
    ASSERT_TRUE(q.has_value());
    EXPECT_DOUBLE_EQ(q->lower, c.expected.lower);
    EXPECT_DOUBLE_EQ(q->median, c.expected.median);
    EXPECT_DOUBLE_EQ(q->upper, c.expected.upper);
  }
  EXPECT_FALSE(ComputeQuartiles({}).has_value());
}

TEST(SummaryLine, ReportsTheRun) {
  EXPECT_EQ(SummaryLine("out.dat", 12, {2.6, 2.7, 2.8, 2.9}, false),
            "12 points written to out.dat, 4 passed their minimum; d: median 2.750, quartiles "
            "2.675 and 2.825, MAD 0.100");
  EXPECT_EQ(SummaryLine("out.dat", 12, {2.6, 2.7, 2.8, 2.9}, false, {}, 3),
            "12 points written to out.dat, 4 passed their minimum, 3 undefined; d: median 2.750, "
            "quartiles 2.675 and 2.825, MAD 0.100");
  EXPECT_EQ(SummaryLine("out.dat", 3, {}, true),
            "Stopped: 3 points written to out.dat, 0 passed their minimum");
}

// A wild d with a large se(d) no longer moves the figures; the weighted median leans to the
// precise points.
TEST(SummaryLine, FiguresComeFromTheTrustedPoints) {
  EXPECT_EQ(
      SummaryLine("out.dat", 12, {2.6, 2.7, 2.8, 2.9, 40}, false, {0.05, 0.05, 0.1, 0.1, 3.0}),
      "12 points written to out.dat, 5 passed their minimum; d: median 2.750, quartiles 2.675 "
      "and 2.825, MAD 0.100, weighted median 2.700 (from 4 points with se(d) at most 0.200, 2 "
      "x its median); se(d): median 0.100");
  EXPECT_EQ(SummaryLine("out.dat", 2, {2.6, 40}, false, {std::nullopt, std::nullopt}),
            "2 points written to out.dat, 2 passed their minimum; d: median 21.300, quartiles "
            "11.950 and 30.650, MAD 18.700; 1 of the trusted d (50.0 %) outside the rock range "
            "1.5 to 3.4 g/cm3: the local densities are unreliable here, because a density no "
            "rock has says that the anomaly itself follows the relief (a dense body under the "
            "high ground, a regional field not removed, or terrain missing from nte), or the "
            "windows hold too few stations for the noise");
}

// A tiny or zero se(d) (a flat patch's d of -5.5e15 had se(d) 0 before such an se(d) became
// absent, and older CSVs keep it) weighs no more than an se(d) of half the median: the weighted
// median stays with the twenty ordinary points, where it was the flat patch's d.
TEST(SummaryLine, NoFigureFollowsOnePoint) {
  for (const double tinySe : {0.0, 1e-300, 1e-12}) {
    SCOPED_TRACE(tinySe);
    std::vector<double> d;
    std::vector<std::optional<double>> se;
    for (int i = 0; i < 20; ++i) {
      d.push_back(2.6 + 0.01 * i);
      se.push_back(0.05);
    }
    d.push_back(-5524415542907776);
    se.push_back(tinySe);
    const std::string line = SummaryLine("out.dat", 21, d, false, se);
    EXPECT_NE(line.find("; d: median 2.690, quartiles 2.640 and 2.740, MAD 0.050, weighted median "
                        "2.67"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("e+"), std::string::npos) << line;
  }
}

// d near the ends of the double range, as tiny radii give, are figures and not "inf".
TEST(SummaryLine, ExtremeValuesStayFinite) {
  const std::string line = SummaryLine("out.dat", 2, {-1e308, 1e308}, false);
  EXPECT_NE(line.find("; d: median 0.000, quartiles -5"), std::string::npos) << line;
  EXPECT_EQ(line.find("inf"), std::string::npos) << line;
  EXPECT_EQ(line.find("nan"), std::string::npos) << line;
}

// The survey-wide figures after those of d; the hint where fewer than half of the points passed.
TEST(SummaryLine, AddsTheSurveyWideFigures) {
  const SurveySummary survey{FitParasnis({0, 1, 2, 3}, {1, 3, 2, 6}), 1043.4};
  EXPECT_EQ(SummaryLine("out.dat", 4, {2.6, 2.7}, false, {}, 0, &survey),
            "4 points written to out.dat, 2 passed their minimum; d: median 2.650, quartiles "
            "2.625 and 2.675, MAD 0.050; Parasnis, whole survey: 1.400 (95 % interval -1.388 to "
            "4.188 if the residuals were independent) from 4 points; station spacing 1043 m");
  const std::string fewer = SummaryLine("out.dat", 5, {2.6, 2.7}, false, {}, 0, &survey);
  const std::string hint =
      "; station spacing 1043 m; fewer than half of the points passed their minimum: "
      "tovrel-density-sweep shows how many pass and what d is at other radii";
  EXPECT_EQ(fewer.substr(fewer.size() - std::min(fewer.size(), hint.size())), hint);
  const SurveySummary none{};
  EXPECT_EQ(SummaryLine("out.dat", 1, {2.5}, false, {}, 0, &none),
            SummaryLine("out.dat", 1, {2.5}, false));
}

// The field's part of the summary counts the stations left empty and those that took the
// reference near trusted d outside the rock range, each with its note; neither when none.
TEST(FieldSummary, CountsTheStationsOfEachNote) {
  ResultField field;
  field.stations = 100;
  field.trusted = 80;
  field.withValue = 90;
  field.referenceDensity = 2.67;
  const std::string plain = FieldSummary(field, 5000);
  EXPECT_EQ(plain.find("rock range"), std::string::npos) << plain;
  field.withValue = 85;
  field.outsideRockRange = 5;
  field.nearOutsideRockRange = 12;
  const std::string noted = FieldSummary(field, 5000);
  EXPECT_NE(noted.find("; 5 stations with a field outside the rock range 1.5 to 3.4 g/cm3, left "
                       "empty (field_note \"outside rock range\")"),
            std::string::npos)
      << noted;
  EXPECT_NE(noted.find("; 12 stations take the reference density, more than 20 % of the trusted "
                       "estimates within the radius lying outside the rock range 1.5 to 3.4 "
                       "g/cm3 (field_note \"near values outside rock range\")"),
            std::string::npos)
      << noted;
}

}  // namespace
