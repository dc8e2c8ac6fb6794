/*
 * Checks the way from a value to its colour: RobustRange takes a range from the data, ColourIndex
 * places a value in it as an index of 0 to 255, and ViridisColour turns the index into a colour
 * from kViridis. ColourFor is checked against the last two steps taken together.
 */
#include "view/colour_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "view/viridis.h"

namespace {

TEST(Viridis, KeepsThePublishedTable) {
  // An assertion that stops the test, since entry 255 is read below.
  ASSERT_EQ(kViridis.size(), 256u);
  const struct {
    int index;
    double r, g, b;
    QRgb rgb;  // the hex colours that the map is known by
  } anchors[] = {{0, 0.267004, 0.004874, 0.329415, 0x440154},
                 {128, 0.127568, 0.566949, 0.550556, 0x21918c},
                 {255, 0.993248, 0.906157, 0.143936, 0xfde725}};
  for (const auto& a : anchors) {
    SCOPED_TRACE(a.index);
    const auto& entry = kViridis[static_cast<std::size_t>(a.index)];
    EXPECT_EQ(entry[0], a.r);
    EXPECT_EQ(entry[1], a.g);
    EXPECT_EQ(entry[2], a.b);
    // The mask drops the alpha byte, which the hex colours lack.
    EXPECT_EQ(ViridisColour(a.index) & 0xffffff, a.rgb);
  }
}

TEST(ColourIndex, SplitsTheRangeIntoTheTablesEntries) {
  const ValueRange range{2, 3};
  const struct {
    double value;
    ValueRange range;
    int index;
  } cases[] = {
      {2, range, 0},      {3, range, 255},          {2.5, range, 128},
      {2.0039, range, 0}, {2.0040, range, 1},       {2.9961, range, 255},
      {1, range, 0},      {1e300, range, 255},      {-1e300, range, 0},
      {7, {5, 5}, 128},   {std::nan(""), range, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ColourIndex(c.value, c.range), c.index);
  }
  EXPECT_EQ(ColourFor(3.5, range), ViridisColour(255));
}

// The expected ends interpolate between sorted values at position p * (n - 1). For 2, 2.5, 3 the
// low end is at 0.02 * 2 = 0.04, so 2 + 0.04 * 0.5 = 2.02.
TEST(RobustRange, SpansThe2ndTo98thPercentile) {
  std::vector<double> oneToHundredOne;
  for (int i = 1; i <= 101; ++i) oneToHundredOne.push_back(i);
  std::vector<double> wild;  // 1 to 50 and one wild value
  for (int i = 1; i <= 50; ++i) wild.push_back(i);
  wild.push_back(1e6);
  const struct {
    std::vector<double> values;
    double low, high;
  } cases[] = {
      {oneToHundredOne, 3, 99},
      {wild, 2, 50},  // the wild value does not stretch the range
      {{2, 2.5, 3}, 2.02, 2.98},
      {{4.5}, 4.5, 4.5},
  };
  for (const auto& c : cases) {
    const auto range = RobustRange(c.values);
    ASSERT_TRUE(range.has_value());
    EXPECT_DOUBLE_EQ(range->low, c.low);
    EXPECT_DOUBLE_EQ(range->high, c.high);
  }
  EXPECT_FALSE(RobustRange({}).has_value());
}

}  // namespace
