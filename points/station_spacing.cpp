/*
 * Strips non-finite and repeated positions, derives a grid from their bounding box, and files them
 * by cell with a counting sort. Each position then searches outward from its own cell until no
 * farther cell can hold a nearer neighbour, and the median is taken from the distances found. The
 * early stop is sound only because the grid covers the whole box and duplicates are already gone.
 */
#include "points/station_spacing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

std::optional<double> MedianNearestNeighbourDistance(const std::vector<double>& x,
                                                     const std::vector<double>& y) {
  std::vector<std::pair<double, double>> positions;
  positions.reserve(x.size());
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (std::isfinite(x[i]) && std::isfinite(y[i])) positions.emplace_back(x[i], y[i]);
  }
  // Sorting by x, then y, makes repeats adjacent for std::unique and leaves the extreme x values
  // at the two ends; the extremes of y still need a scan.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  const std::size_t n = positions.size();
  if (n < 2) return std::nullopt;

  double xMin = positions.front().first, xMax = positions.back().first;
  double yMin = positions.front().second, yMax = yMin;
  for (const auto& [px, py] : positions) {
    yMin = std::min(yMin, py);
    yMax = std::max(yMax, py);
  }
  // Cells of about one mean spacing of an even survey; a line of stations (no area) gets cells of
  // its length over its count. At most about 4n cells.
  const double width = xMax - xMin, height = yMax - yMin;
  double cell = std::sqrt(width * height / static_cast<double>(n));
  if (!(cell > 0) || !std::isfinite(cell)) cell = std::max(width, height) / static_cast<double>(n);
  if (!(cell > 0) || !std::isfinite(cell)) return std::nullopt;
  // The cap at 4n keeps the cast in range when the box is extremely elongated. In the example,
  // 1000 / 63.2 gives 16 columns and 400 / 63.2 gives 7 rows.
  const auto cellsAlong = [&](double extent) {
    return static_cast<std::int64_t>(std::min(extent / cell, 4.0 * static_cast<double>(n))) + 1;
  };
  const std::int64_t columns = cellsAlong(width), rows = cellsAlong(height);
  // Widened or narrowed so that the whole cells span both extents: max(1000 / 16, 400 / 7) = 62.5.
  // Clamping then only pulls in positions on the far edge; otherwise distant ones could share the
  // last cell and break the ring bound.
  cell = std::max(width / static_cast<double>(columns), height / static_cast<double>(rows));
  if (!(cell > 0)) cell = 1;
  const auto column = [&](double px) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>((px - xMin) / cell), 0, columns - 1);
  };
  const auto row = [&](double py) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>((py - yMin) / cell), 0, rows - 1);
  };

  // The positions cell by cell: counting sort by cell number.
  std::vector<std::size_t> start(static_cast<std::size_t>(columns * rows) + 1, 0);
  std::vector<std::size_t> cellOf(n);
  for (std::size_t i = 0; i < n; ++i) {
    cellOf[i] = static_cast<std::size_t>(row(positions[i].second) * columns +
                                         column(positions[i].first));
    ++start[cellOf[i] + 1];
  }
  // Counts were stored one slot ahead, so the running sum makes start[c] the first index of cell c
  // and start[c + 1] its end: counts 2, 0, 1 become 0, 2, 2, 3.
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<std::size_t> order(n);
  {
    // The write cursors are a copy because they advance, while the search below still needs start
    // unchanged.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) order[next[cellOf[i]]++] = i;
  }

  std::vector<double> nearest(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto [px, py] = positions[i];
    const std::int64_t cx = column(px), cy = row(py);
    double best = std::numeric_limits<double>::infinity();
    // Ring r covers the cells at Chebyshev distance r. Before ring r, every position not yet seen
    // lies r or more cells from this one's cell, so at least (r - 1) * cell away.
    for (std::int64_t r = 0;; ++r) {
      // With best = 50 and cell = 62.5, ring 1 is still searched (bound 0), but ring 2 is not
      // (bound 62.5).
      if (r > 0 && best <= static_cast<double>(r - 1) * cell) break;
      // The ring lies outside the grid on all four sides, so every cell has been searched.
      if (cx - r < 0 && cy - r < 0 && cx + r >= columns && cy + r >= rows) break;
      for (std::int64_t gy = cy - r; gy <= cy + r; ++gy) {
        if (gy < 0 || gy >= rows) continue;
        const bool edgeRow = gy == cy - r || gy == cy + r;
        // The top and bottom rows of a ring are walked in full; rows between them visit only their
        // two end cells, a step of 2r apart.
        for (std::int64_t gx = cx - r; gx <= cx + r; gx += edgeRow ? 1 : 2 * r) {
          if (gx >= 0 && gx < columns) {
            const std::size_t c = static_cast<std::size_t>(gy * columns + gx);
            for (std::size_t k = start[c]; k < start[c + 1]; ++k) {
              const std::size_t j = order[k];
              if (j == i) continue;
              best = std::min(best, std::hypot(positions[j].first - px, positions[j].second - py));
            }
          }
          if (r == 0) break;
        }
      }
    }
    nearest[i] = best;
  }
  const std::size_t middle = n / 2;
  // Only the upper middle value is put in place, with nothing larger before it. For an even n the
  // lower middle is therefore the maximum of the front part: 1, 2, 4, 10 gives upper 4, lower 2
  // and median 3.
  std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(middle),
                   nearest.end());
  const double upper = nearest[middle];
  if (n % 2 == 1) return upper;
  const double lower = *std::max_element(nearest.begin(), nearest.begin() + middle);
  return lower + (upper - lower) / 2;
}
