/*
 * Checks StationSpacing against layouts worked out by hand and against a search over every pair of
 * stations. The expected figure is the median, over the stations, of the distance to the nearest
 * other one, and there is no figure when fewer than two distinct positions are given. The
 * comparisons are exact, so a faster search has to arrive at the same rounded distances as
 * std::hypot here.
 */
#include "gis/station_spacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "results/result_statistics.h"

namespace {

TEST(StationSpacing, IsTheMedianDistanceToTheNearestStation) {
  // A lattice 250 m apart, every station given twice: duplicates count once.
  std::vector<MapPoint> lattice;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 10; ++j) {
      lattice.push_back({1e6 + 250.0 * i, -3e6 + 250.0 * j});
      lattice.push_back({1e6 + 250.0 * i, -3e6 + 250.0 * j});
    }
  }
  EXPECT_EQ(StationSpacing(lattice), 250);
  EXPECT_FALSE(StationSpacing({}).has_value());
  EXPECT_FALSE(StationSpacing({{1, 2}, {1, 2}}).has_value());
  // The legs 3 and 4 make the distance 5, the nearest for both stations and so the median.
  EXPECT_EQ(StationSpacing({{0, 0}, {3, 4}}), 5);
  // Stations on one line: an area of zero.
  EXPECT_EQ(StationSpacing({{0, 0}, {0, 10}, {0, 30}}), 10);
}

TEST(StationSpacing, AgreesWithEveryPairOnClusteredStations) {
  // Roads and clusters, as real surveys are: far from a uniform spread.
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<MapPoint> stations;
  for (int i = 0; i < 600; ++i) stations.push_back({unit(random) * 1e5, 3 * unit(random)});
  for (int i = 0; i < 300; ++i) stations.push_back({5e4 + unit(random) * 50, unit(random) * 8e4});
  for (int i = 0; i < 100; ++i) stations.push_back({unit(random) * 1e5, unit(random) * 1e5});
  std::vector<double> nearest;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < stations.size(); ++j) {
      // A station is at distance 0 from itself, which would make best 0 throughout.
      if (i != j) {
        best = std::min(best,
                        std::hypot(stations[i].x - stations[j].x, stations[i].y - stations[j].y));
      }
    }
    nearest.push_back(best);
  }
  EXPECT_EQ(StationSpacing(stations), ComputeQuartiles(nearest)->median);
}

}  // namespace
