#include "density/window_estimate.h"

#include <cmath>

#include "density/disk_ring_estimate.h"
#include "density/floating_point_error.h"
#include "store/point_table.h"
#include "store/sqlite_query.h"

WindowBounds MakeWindowBounds(double x, double y, double outerRadiusM) {
  const WindowBounds bounds = WindowBoundsAround(x, y, outerRadiusM);
  if (std::isinf(bounds.xLow) || std::isinf(bounds.xHigh) || std::isinf(bounds.yLow) ||
      std::isinf(bounds.yHigh)) {
    throw FloatingPointError(kOverflowMessage);
  }
  return bounds;
}

DiskRingResult EstimateWithQuery(SqliteDb& db, const RunSettings& settings,
                                 const PointRecord& point) {
  DiskRingEstimate estimate(point.x, point.y, settings.innerRadiusM, settings.outerRadiusM,
                            settings.minCount);
  // A bound beyond the range of a double is the run's overflow, before it can reach the query.
  MakeWindowBounds(point.x, point.y, settings.outerRadiusM);
  SqliteQuery query = QueryWindow(db, point.x, point.y, settings.outerRadiusM);
  while (!query.AtEnd()) {
    estimate.Add(ReadNeighbour(query, settings.decimalSeparator));
    query.Advance();
  }
  query.Finalize();
  return estimate.Finish();
}

IndexEstimator::IndexEstimator(const PointIndex& index, const RunSettings& settings)
    : index_(index), settings_(settings) {}

DiskRingResult IndexEstimator::Estimate(const PointRecord& point) {
  DiskRingEstimate estimate(point.x, point.y, settings_.innerRadiusM, settings_.outerRadiusM,
                            settings_.minCount);
  const WindowBounds bounds = MakeWindowBounds(point.x, point.y, settings_.outerRadiusM);
  index_.Window(BoundResolver::Make(bounds.xLow), BoundResolver::Make(bounds.xHigh),
                BoundResolver::Make(bounds.yLow), BoundResolver::Make(bounds.yHigh), resolver_,
                window_);
  const std::vector<const NeighbourRow*>& rows = window_.Rows();
  // The rows lie in a few runs across the index; asking for a row's values a few rows ahead
  // hides most of the wait for memory.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i + kAhead < rows.size()) __builtin_prefetch(rows[i + kAhead]);
    estimate.Add(*rows[i]);
  }
  return estimate.Finish();
}
