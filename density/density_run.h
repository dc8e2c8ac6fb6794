#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

#include "density/estimate_queue.h"
#include "density/run_host.h"
#include "density/run_phases.h"
#include "store/sqlite_db.h"

class PointIndex;
struct RunSettings;

// How pass 2 finds the rows of each point's window. Both give the same result file and the same
// calls of the host.
enum class DensityEngine {
  kIndex,   // the point index in memory, estimates computed ahead on worker threads
  kSqlite,  // one window select of the point table per line, on the calling thread
};

// The order in which pass 1 puts the usable lines into the point table. Both leave the same table.
enum class LoadOrder {
  kKey,   // all lines read first, then added in ascending (x, y) order (AddPointsInKeyOrder)
  kFile,  // each line added as it is read
};

// Where the index engine takes its rows from after a load in key order. Both give the same index.
enum class IndexRows {
  // Straight from pass 1's records (TableRowsOf), where they show the table's rows without it; the
  // point table then stays empty until a window must ask it (the engine cannot start, or gives up
  // at a BoundMarginError), when it is loaded from the records.
  kRecords,
  kTable,  // from a scan of the loaded point table (PointIndex::Make)
};

// Enough lines that a block's windows overlap at a million points (some 0.3 s of estimates on two
// cores), few enough that the window's messages wait little between blocks.
inline constexpr std::size_t kSpatialBlockLines = 16384;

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
  // With the index engine and LoadOrder::kKey; the other engine and order always load the table.
  IndexRows indexRows = IndexRows::kRecords;
  // Asked after each block of pass 1, which asks the host nothing: true ends the run with
  // RunStoppedInPass1 before the result file is opened. Null for a pass 1 that always runs to its
  // end, as the window's does.
  bool (*stopPass1)() = nullptr;
};

// The run ended in pass 1 on RunOptions::stopPass1: nothing was written, the result file is as it
// was.
class RunStoppedInPass1 : public std::runtime_error {
 public:
  RunStoppedInPass1() : std::runtime_error("stopped while reading the point file") {}
};

// The whole density run of the Calc button, on the caller's thread: the three checks of the file
// fields, the settings, pass 1 into the point table on `db` (or into the index engine's rows, see
// IndexRows), the result file, pass 2 with progress every tenth line and a stop test after every
// line. The buttons return to idle however the run ends, and the reader, point table and result
// file are released. A failed check or an unopenable result file is answered through the host and
// returns normally; every other error leaves as the exception that ended the run.
//
// Only the calling thread calls the host. The index engine takes the per-line select instead
// when the loaded table holds values that it cannot show to read exactly as the select does
// (see IndexRefusal), its workers cannot start or the linked SQLite fails the check of the bound
// margin that the index relies on (see BoundResolver), and from the line on where SQLite reads a
// window bound outside that margin (BoundMarginError).
void RunDensity(RunHost& host, SqliteDb& db, const RunOptions& options = {});
