#pragma once

#include <vector>

#include "density/estimate_queue.h"
#include "density/run_settings.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "store/point_index.h"
#include "store/sqlite_db.h"
#include "store/window_bounds.h"

// The window's bounds, WindowBoundsAround. Throws FloatingPointError "Floating point overflow"
// when a bound lies beyond the range of a double: it is the run's overflow, and no window of such
// bounds can be written as a query.
WindowBounds MakeWindowBounds(double x, double y, double outerRadiusM);

// The estimate of one point over the rows of its window select, in the order the select delivers
// them, each read by ReadNeighbour under the run's decimal separator.
DiskRingResult EstimateWithQuery(SqliteDb& db, const RunSettings& settings,
                                 const PointRecord& point);

// The same estimate over the same rows, taken from the point index. Each worker owns one: it holds
// the worker's own bound resolver. Throws BoundMarginError when SQLite reads a bound outside the
// margin that the index relies on; the run then asks the table for this window and every later one.
class IndexEstimator : public PointEstimator {
 public:
  // Both must outlive the estimator.
  IndexEstimator(const PointIndex& index, const RunSettings& settings);
  DiskRingResult Estimate(const PointRecord& point) override;

 private:
  const PointIndex& index_;
  const RunSettings& settings_;
  BoundResolver resolver_;
  WindowRows window_;  // the window in hand, kept to reuse its storage
  std::vector<const NeighbourRow*> zoneRows_;  // AddRows' storage, kept likewise
};
