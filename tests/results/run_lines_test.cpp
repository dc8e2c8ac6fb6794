/*
 * AttachRunLines puts the unrounded values of a run into a table read from its fixed-width file,
 * and does so only if both describe the same points.
 */
#include "results/run_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two points as the fixed-width file gives them back: d to three decimals, no se(d).
ResultTable TwoRecords() {
  ResultTable table;
  ResultRecord passed;
  passed.passed = true;
  passed.result.d = 2.675;
  // Left at its defaults, so it counts as a point that did not pass.
  ResultRecord below;
  table.records = {passed, below};
  return table;
}

}  // namespace

TEST(AttachRunLines, GivesTheRecordsTheRunsDAndSe) {
  ResultTable table = TwoRecords();
  // The lines are matched by position: 2.6748125 replaces the rounded 2.675 of the first record.
  ASSERT_TRUE(
      AttachRunLines(table, {{2.6748125, 0.048, true, false}, {0, std::nullopt, false, false}}));
  EXPECT_TRUE(table.hasSe);
  EXPECT_EQ(table.records[0].result.d, 2.6748125);
  EXPECT_EQ(table.records[0].se_d, 0.048);
  // The standard error is kept in two places, and both must be set.
  EXPECT_EQ(table.records[0].result.se_d, 0.048);
  EXPECT_FALSE(table.records[1].se_d.has_value());
}

TEST(AttachRunLines, LeavesATableOfOtherLinesAlone) {
  // The number of lines and each passed flag have to agree. In the last case the first line fits
  // and only the second differs, so the checks must be finished before the first record is
  // changed.
  const struct {
    const char* name;
    std::vector<RunLine> lines;
  } cases[] = {
      {"one line fewer", {{2.6748125, 0.048, true, false}}},
      {"one line more",
       {{2.6748125, 0.048, true, false}, {0, std::nullopt, false, false}, {1, 0.1, true, false}}},
      {"another point passed", {{2.6748125, 0.048, true, false}, {3, 0.1, true, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResultTable table = TwoRecords();
    EXPECT_FALSE(AttachRunLines(table, c.lines));
    EXPECT_FALSE(table.hasSe);
    EXPECT_EQ(table.records[0].result.d, 2.675);
    EXPECT_FALSE(table.records[0].se_d.has_value());
  }
}
