#include "view/axis_ticks.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> labels;
  for (const AxisTick& tick : ticks) labels.push_back(tick.label);
  return labels;
}

}  // namespace

TEST(MakeAxisTicks, LabelsRoundValues) {
  const struct {
    double low, high;
    int count, minDecimals;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 10, 5, 0, {"0", "2", "4", "6", "8", "10"}},
      {2.61, 2.74, 5, 1, {"2.62", "2.64", "2.66", "2.68", "2.70", "2.72", "2.74"}},
      {5398100, 5401900, 4, 0, {"5399000", "5400000", "5401000"}},
      {-0.3, 0.3, 2, 1, {"-0.2", "0.0", "0.2"}},
      {3, 3, 5, 1, {"3.000"}},
      // Coordinates of ten digits and more: scientific notation with the digits that tell the
      // ticks apart, where they were 300-digit labels running into each other.
      {-1e300, 1e300, 4, 0, {"-1.0e+300", "-5.0e+299", "0", "5.0e+299", "1.0e+300"}},
      {1e12, 1.00003e12, 3, 0, {"1.00000e+12", "1.00001e+12", "1.00002e+12", "1.00003e+12"}},
      {-std::numeric_limits<double>::max(),
       std::numeric_limits<double>::max(),
       2,
       0,
       {"-1e+308", "0", "1e+308"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.labels));
    EXPECT_EQ(Labels(MakeAxisTicks(c.low, c.high, c.count, c.minDecimals)), c.labels);
  }
}

// Any range gives a few short labels, no two alike.
TEST(MakeAxisTicks, LabelsStayShortAndDistinct) {
  const struct {
    double low, high;
  } ranges[] = {{1e-300, 3e-300}, {2.67, 2.6700004},      {1e15, 1e15 + 10},
                {-5e307, 1e308},  {123456789, 123456799}, {-4e9, -3e9}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::PrintToString(std::vector<double>{r.low, r.high}));
    const std::vector<std::string> labels = Labels(MakeAxisTicks(r.low, r.high, 6, 0));
    EXPECT_GE(labels.size(), 2u);
    EXPECT_LE(labels.size(), 12u);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());
    for (const std::string& label : labels) EXPECT_LE(label.size(), 22u) << label;
  }
}

// Counts are whole numbers: a histogram whose highest bar holds one or two values gets 0, 1
// (and 2), not 0, 0, 0, 1, 1, 1.
TEST(MakeCountTicks, GivesWholeNumbers) {
  const struct {
    double highest;
    std::vector<std::string> labels;
  } cases[] = {
      {1.06, {"0", "1"}},
      {2.12, {"0", "1", "2"}},
      {5.3, {"0", "1", "2", "3", "4", "5"}},
      {106, {"0", "20", "40", "60", "80", "100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highest);
    EXPECT_EQ(Labels(MakeCountTicks(c.highest, 4)), c.labels);
  }
}
