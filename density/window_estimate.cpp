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

namespace {

// The result of an estimate whose rows have all been added: Finish, or in a run that skips them,
// the undefined point when Finish raises an arithmetic error.
DiskRingResult Finished(const DiskRingEstimate& estimate, const RunSettings& settings) {
  if (!settings.skipUndefined) return estimate.Finish();
  try {
    return estimate.Finish();
  } catch (const FloatingPointError&) {
    return estimate.UndefinedResult();
  }
}

// The undefined point of a window whose bounds lie beyond the range of a double: no window can
// be formed, so no row is counted.
DiskRingResult WithoutWindow() {
  DiskRingResult result;
  result.undefined = true;
  return result;
}

}  // namespace

DiskRingResult EstimateWithQuery(SqliteDb& db, const RunSettings& settings,
                                 const PointRecord& point) {
  DiskRingEstimate estimate(point.x, point.y, settings.innerRadiusM, settings.outerRadiusM,
                            settings.minCount);
  // A bound beyond the range of a double is the run's overflow, before it can reach the query.
  try {
    MakeWindowBounds(point.x, point.y, settings.outerRadiusM);
  } catch (const FloatingPointError&) {
    if (!settings.skipUndefined) throw;
    return WithoutWindow();
  }
  SqliteQuery query = QueryWindow(db, point.x, point.y, settings.outerRadiusM);
  bool undefined = false;
  while (!query.AtEnd()) {
    const NeighbourRow row = ReadNeighbour(query, settings.decimalSeparator);
    if (undefined) {
      estimate.Count(row);
    } else {
      try {
        estimate.Add(row);
      } catch (const FloatingPointError&) {
        if (!settings.skipUndefined) throw;
        // The rest of the window is counted, for the point's n and N.
        undefined = true;
        estimate.Count(row);
      }
    }
    query.Advance();
  }
  query.Finalize();
  return undefined ? estimate.UndefinedResult() : Finished(estimate, settings);
}

IndexEstimator::IndexEstimator(const PointIndex& index, const RunSettings& settings)
    : index_(index), settings_(settings) {}

DiskRingResult IndexEstimator::Estimate(const PointRecord& point) {
  DiskRingEstimate estimate(point.x, point.y, settings_.innerRadiusM, settings_.outerRadiusM,
                            settings_.minCount);
  WindowBounds bounds;
  try {
    bounds = MakeWindowBounds(point.x, point.y, settings_.outerRadiusM);
  } catch (const FloatingPointError&) {
    if (!settings_.skipUndefined) throw;
    return WithoutWindow();
  }
  index_.Window(BoundResolver::Make(bounds.xLow), BoundResolver::Make(bounds.xHigh),
                BoundResolver::Make(bounds.yLow), BoundResolver::Make(bounds.yHigh), resolver_,
                window_);
  const std::vector<const NeighbourRow*>& rows = window_.Rows();
  try {
    estimate.AddRows(rows, zoneRows_);
  } catch (const FloatingPointError&) {
    if (!settings_.skipUndefined) throw;
    // The counts of an undefined point are those of the rows added before the error and of the
    // rest counted after it: row by row, as the select's rows are taken.
    DiskRingEstimate counted(point.x, point.y, settings_.innerRadiusM, settings_.outerRadiusM,
                             settings_.minCount);
    std::size_t i = 0;
    try {
      for (; i < rows.size(); ++i) counted.Add(*rows[i]);
    } catch (const FloatingPointError&) {
      for (; i < rows.size(); ++i) counted.Count(*rows[i]);
    }
    return counted.UndefinedResult();
  }
  return Finished(estimate, settings_);
}
