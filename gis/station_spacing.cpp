/*
 * Finds how far a typical station lies from its nearest neighbour. A sorted, duplicate-free copy
 * of the stations is binned into a uniform grid, and each station then searches rings of buckets
 * around its own until the distance found rules out the rest. The nearest distances go to
 * ComputeQuartiles, whose median is the answer. The grid only saves work: it decides which pairs
 * are measured, not the distances themselves.
 */
#include "gis/station_spacing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "results/result_statistics.h"

std::optional<double> StationSpacing(const std::vector<MapPoint>& stations) {
  std::vector<MapPoint> points = stations;
  const auto less = [](const MapPoint& a, const MapPoint& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  };
  // std::unique drops only adjacent equals, so the sort by x, then y, has to come first.
  std::sort(points.begin(), points.end(), less);
  points.erase(
      std::unique(points.begin(), points.end(),
                  [](const MapPoint& a, const MapPoint& b) { return a.x == b.x && a.y == b.y; }),
      points.end());
  const std::size_t count = points.size();
  // Two distinct points from here on mean that points.front() exists and that the ring search of
  // each station finds a neighbour.
  if (count < 2) return std::nullopt;

  // Buckets of about one station each; a station's nearest neighbour is searched ring by ring of
  // buckets around its own until no unsearched bucket can hold a nearer one.
  double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
  for (const MapPoint& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double width = maxX - minX;
  const double height = maxY - minY;
  const double area = width * height;
  // 100 stations over 1000 by 1000 give sqrt(1e6 / 100) = 100 a side. Stations on one line
  // parallel to an axis have no area, so the longer side is divided by the count instead.
  double cell = area > 0 ? std::sqrt(area / static_cast<double>(count))
                         : std::max(width, height) / static_cast<double>(count);
  if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
  // The extra bucket takes the station at the far edge: a span of 1000 with cells of 100 gives 11.
  const auto cellsAlong = [&](double span) {
    return static_cast<std::size_t>(std::min(span / cell, 1e6)) + 1;
  };
  const std::size_t columns = cellsAlong(width);
  const std::size_t rows = cellsAlong(height);
  const auto columnOf = [&](double x) {
    return std::min(static_cast<std::size_t>((x - minX) / cell), columns - 1);
  };
  const auto rowOf = [&](double y) {
    return std::min(static_cast<std::size_t>((y - minY) / cell), rows - 1);
  };
  // The stations bucket by bucket: those of bucket b are order[start[b]] .. order[start[b + 1]).
  std::vector<std::size_t> start(columns * rows + 1, 0);
  // Counts are stored one place up, so that the running sum turns them into starts: buckets
  // holding 2, 0 and 1 stations give 0, 2, 0, 1 and then 0, 2, 2, 3.
  for (const MapPoint& p : points) ++start[rowOf(p.y) * columns + columnOf(p.x) + 1];
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<std::size_t> order(count);
  {
    // A separate write position for each bucket, as start must stay intact for the search.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
      order[next[rowOf(points[i].y) * columns + columnOf(points[i].x)]++] = i;
    }
  }

  std::vector<double> nearest(count);
  for (std::size_t i = 0; i < count; ++i) {
    const MapPoint& p = points[i];
    const long column = static_cast<long>(columnOf(p.x));
    const long row = static_cast<long>(rowOf(p.y));
    double best = std::numeric_limits<double>::infinity();
    for (long ring = 0;; ++ring) {
      for (long r = row - ring; r <= row + ring; ++r) {
        if (r < 0 || r >= static_cast<long>(rows)) continue;
        const bool edgeRow = r == row - ring || r == row + ring;
        // The top and bottom rows of a ring are walked in full, the rows between only at their two
        // end columns, since inner rings have covered the rest.
        for (long c = column - ring; c <= column + ring; c += edgeRow ? 1 : 2 * ring) {
          if (c >= 0 && c < static_cast<long>(columns)) {
            const std::size_t bucket = static_cast<std::size_t>(r) * columns + c;
            for (std::size_t k = start[bucket]; k < start[bucket + 1]; ++k) {
              if (order[k] == i) continue;
              const MapPoint& q = points[order[k]];
              best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
            }
          }
          // At ring 0 the step of a row could be 2 * 0; the single bucket is done anyway.
          if (ring == 0) break;
        }
      }
      // Every bucket beyond this ring lies at least `ring` buckets away.
      const bool allSearched = ring >= static_cast<long>(std::max(columns, rows));
      // With cells of 100, a neighbour at 130 found in ring 1 does not end the search, as 130 >
      // 100; after ring 2 it does, as 130 <= 200.
      if (best <= static_cast<double>(ring) * cell || allSearched) break;
    }
    nearest[i] = best;
  }
  return ComputeQuartiles(std::move(nearest))->median;
}
