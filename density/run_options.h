#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "density/estimate_queue.h"
#include "density/run_phases.h"

class PointIndex;
struct RunSettings;

// How pass 2 finds the rows of each point's window. Both give the same result file and the same
// calls of the host.
enum class DensityEngine {
  kIndex,   // the point index in memory, estimates computed ahead on worker threads
  kSqlite,  // one window select of the point table per line, on the calling thread
};

// The order in which pass 1 puts the usable lines into the point table. Both leave the same table.
// With the index engine, key order takes the index's rows straight from pass 1's records
// (TableRowsOf), where they show the table's rows without it: the point table then stays empty
// until a window must ask it (the engine cannot start, or gives up at a BoundMarginError), when it
// is loaded from the records. File order always loads the table and the index scans it
// (PointIndex::Make).
enum class LoadOrder {
  kKey,  // all lines read first, then added in ascending (x, y) order (AddPointsInKeyOrder)
  // Each line added as it is read, the plainest form of pass 1: kept as the reference that the
  // key order and the index engine are compared with.
  kFile,
};

// Enough lines that a block's windows overlap at a million points (some 0.3 s of estimates on two
// cores), few enough that the window's messages wait little between blocks.
inline constexpr std::size_t kSpatialBlockLines = 16384;

// How RunDensity goes about its work. Every choice gives the same result file and the same calls
// of the host.
struct RunOptions {
  DensityEngine engine = DensityEngine::kIndex;
  // Worker threads of the index engine; 0 for one per usable processor (UsableCpuCount).
  int workers = 0;
  // Makes the estimator of each worker of the index engine, on the calling thread; empty for an
  // IndexEstimator. A seam for tests.
  std::function<std::unique_ptr<PointEstimator>(const PointIndex&, const RunSettings&)>
      makeEstimator;
  LoadOrder loadOrder = LoadOrder::kKey;
  RunPhaseTimes* phases = nullptr;  // where the run adds the time of its phases; none when null
  // A point whose estimate raises an arithmetic error is written with zeros, its counts and
  // DiskRingResult::undefined, and the run goes on; false ends the run with the error, as the
  // window's run does.
  bool skipUndefined = false;
  // The index engine's workers take the usable lines in blocks of this many lines in file order,
  // each block in a spatial order (strips one outer radius wide along its longer side), so that
  // neighbouring windows find their rows in the cache; the lines are still written in file order.
  // 0 or 1 for file order, line by line.
  std::size_t spatialBlockLines = kSpatialBlockLines;
  // Asked after each block of pass 1, which asks the host nothing: true ends the run with
  // RunStoppedInPass1 before the result file is opened. Null for a pass 1 that always runs to its
  // end, as the window's does.
  bool (*stopPass1)() = nullptr;
};
