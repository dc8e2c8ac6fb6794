/*
 * Compares whole strings built from a PointFileReport, and from single numbers, so a changed word,
 * plural or separator fails here.
 */
#include "console/point_file_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(UnusableLinesMessage, NamesTheFirstLinesAndCountsTheRest) {
  PointFileReport report;
  EXPECT_EQ(UnusableLinesMessage(report), std::nullopt);
  report.unusableLines = 1;
  report.firstUnusable = {{4, "x '#' is not a number"}};
  EXPECT_EQ(UnusableLinesMessage(report),
            "1 line of the point file was not usable: line 4: x '#' is not a number");
  // The count and the list are filled separately: 9 lines counted and 2 of them listed give the
  // "and 7 more" at the end.
  report.unusableLines = 9;
  report.firstUnusable.push_back({40, "only 2 fields, six are needed"});
  EXPECT_EQ(UnusableLinesMessage(report),
            "9 lines of the point file were not usable: line 4: x '#' is not a number; line 40: "
            "only 2 fields, six are needed; and 7 more");
}

TEST(NoUsableLineMessage, HintsAtTheOtherSeparator) {
  PointFileReport report;
  EXPECT_EQ(NoUsableLineMessage(report, "p.txt"), "no usable point line in p.txt");
  report.usableUnderOtherSeparator = 3;
  report.otherSeparator = ',';
  EXPECT_EQ(NoUsableLineMessage(report, "p.txt"),
            "no usable point line in p.txt; 3 lines would read with ',' as the decimal separator "
            "(--decimal-separator ,)");
}

TEST(PointNumberText, IsTheShortestTextThatReadsBack) {
  EXPECT_EQ(PointNumberText(2900), "2900");
  EXPECT_EQ(PointNumberText(0.1), "0.1");
  // The exponent form wins because it is shorter: 8 characters, against 22 for the sign and digits
  // written out.
  EXPECT_EQ(PointNumberText(-1.5e20), "-1.5e+20");
}

}  // namespace
