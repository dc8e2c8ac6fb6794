/*
 * Checks the median distance from a station to its nearest neighbour. Generated surveys are
 * compared with a slow reference that measures all pairs, and small sets with values worked out by
 * hand. Both sides get the same vectors, so no expected number depends on what the random
 * generator yields.
 */
#include "points/station_spacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Every pair compared, the median taken by sorting.
double BruteForceSpacing(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> nearest;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Infinity loses to any real distance, and would remain if there were no second point.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < x.size(); ++j) {
      // Only the point itself is skipped. A repeated position would count here with distance 0, so
      // the surveys compared with this must not repeat one.
      if (j != i) best = std::min(best, std::hypot(x[j] - x[i], y[j] - y[i]));
    }
    nearest.push_back(best);
  }
  std::sort(nearest.begin(), nearest.end());
  const std::size_t m = nearest.size() / 2;
  // Of four sorted values, m is 2 and the mean of those at 1 and 2 is taken. The list must not be
  // empty.
  return nearest.size() % 2 == 1 ? nearest[m] : (nearest[m - 1] + nearest[m]) / 2;
}

TEST(MedianNearestNeighbourDistance, AgreesWithEveryPairCompared) {
  // Even, clustered and stretched surveys, odd and even counts.
  const struct { int points; double width; double height; bool clustered; } cases[] = {
      {301, 50000, 50000, false}, {400, 50000, 50000, true}, {250, 200000, 300, false},
      {2, 10, 10, false}};
  std::mt19937_64 random(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    std::vector<double> x, y;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < c.points; ++i) {
      // In the clustered case every second point falls into a corner a twentieth as wide and high.
      const double f = c.clustered && i % 2 == 0 ? 0.05 : 1;
      // Large offsets, as map coordinates have, leave fewer digits for the differences.
      x.push_back(500000 + unit(random) * c.width * f);
      y.push_back(5400000 + unit(random) * c.height * f);
    }
    const auto spacing = MedianNearestNeighbourDistance(x, y);
    ASSERT_TRUE(spacing.has_value());
    EXPECT_DOUBLE_EQ(*spacing, BruteForceSpacing(x, y));
  }
}

TEST(MedianNearestNeighbourDistance, CountsARepeatedPositionOnce) {
  // A 3 x 3 grid 250 m apart, its centre measured three times.
  std::vector<double> x, y;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      x.push_back(i * 250.0);
      y.push_back(j * 250.0);
    }
  }
  x.insert(x.end(), {250, 250});
  y.insert(y.end(), {250, 250});
  // The nine distinct positions all have a neighbour at 250.
  EXPECT_EQ(MedianNearestNeighbourDistance(x, y), 250);
}

TEST(MedianNearestNeighbourDistance, NeedsTwoDistinctPositions) {
  EXPECT_FALSE(MedianNearestNeighbourDistance({}, {}).has_value());
  EXPECT_FALSE(MedianNearestNeighbourDistance({1, 1}, {2, 2}).has_value());
  // A point with a NaN coordinate does not count, which leaves one.
  EXPECT_FALSE(MedianNearestNeighbourDistance({1, NAN}, {2, 3}).has_value());
  EXPECT_EQ(MedianNearestNeighbourDistance({0, 30}, {0, 40}), 50);
}

TEST(MedianNearestNeighbourDistance, AgreesWithEveryPairOnRoadsAndClusters) {
  // Stations along two roads and a few scattered, as real surveys lie: far from a uniform spread.
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> x, y;
  const auto add = [&](double px, double py) {
    x.push_back(px);
    y.push_back(py);
  };
  for (int i = 0; i < 600; ++i) add(unit(random) * 1e5, 3 * unit(random));
  for (int i = 0; i < 300; ++i) add(5e4 + unit(random) * 50, unit(random) * 8e4);
  for (int i = 0; i < 100; ++i) add(unit(random) * 1e5, unit(random) * 1e5);
  // Exact equality, so both sides must round alike.
  EXPECT_EQ(MedianNearestNeighbourDistance(x, y), BruteForceSpacing(x, y));
}

}  // namespace
