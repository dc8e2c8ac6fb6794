#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "density/estimate_queue.h"
#include "density/run_options.h"
#include "density/run_settings.h"
#include "points/point_record.h"
#include "store/point_index.h"
#include "store/sqlite_db.h"

// The index engine's estimates: the point index and the workers that read it. Empty when the
// table refuses an index, the workers cannot start or the linked SQLite fails the margin check of
// the first bound resolver; the run then asks the table for every window.
class IndexEngine {
 public:
  // The index from a scan of the loaded point table of `db` (PointIndex::Make).
  IndexEngine(SqliteDb& db, const RunSettings& settings, const RunOptions& options);
  // An index built already, the one that Make would build from the table.
  IndexEngine(PointIndex index, const RunSettings& settings, const RunOptions& options);

  EstimateQueue* Queue() { return queue_ ? &*queue_ : nullptr; }

  // Ends the workers; returns the lines pushed and not yet written, oldest first.
  std::vector<PointRecord> Abandon();

 private:
  // Enough estimates ahead to keep the workers busy while the host thread writes and processes
  // messages, and to wake the host of a block seldom; few enough that a Stop wastes little (some
  // tens of milliseconds of estimates).
  static constexpr std::size_t kSlotsPerWorker = 1024;

  static int WorkerCount(int workers);
  // Starts the workers on index_; leaves queue_ empty when they cannot start.
  void StartWorkers(const RunSettings& settings, const RunOptions& options);

  std::optional<PointIndex> index_;
  std::optional<EstimateQueue> queue_;  // after the index: its workers read it
};
