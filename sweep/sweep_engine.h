#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "density/density_run.h"
#include "points/point_file_report.h"
#include "density/run_settings.h"
#include "density/window_estimate.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "store/point_index.h"
#include "store/sqlite_db.h"
#include "sweep/radius_pairs.h"

// The radius sweep: a survey read and indexed once, and every point estimated for each radius pair
// with exactly the estimate that the density run writes at those radii.

// The usable lines of a point file, read once with the run's reader and parse.
struct SweepSurvey {
  std::vector<PointRecord> points;  // in file order, repeated (x, y) pairs included
  std::vector<std::int64_t> lines;  // the line number of each point, counted from 1 over every line
  PointFileReport report;           // report.usableLines == points.size()
  bool stopped = false;             // `stop` said so before the end of the file
};

// Reads every usable line of `settings.pointFilePath` under `settings.columns` and
// `settings.decimalSeparator`, as pass 1 of the run does. Throws what pass 1 throws
// (PointFileOpenError, PointFileDecodingError, PointFileReadError). `stop`, when given, is asked
// after each block of lines; true ends the reading with `stopped` set.
SweepSurvey ReadSweepSurvey(const RunSettings& settings, bool (*stop)() = nullptr);

// Receives the estimates, pair by pair and in file order within each block of points.
class SweepSink {
 public:
  virtual ~SweepSink() = default;
  virtual void Take(std::size_t pair, const PointRecord& point, const DiskRingResult& result) = 0;
  // Every point of `pair` has been taken, and the sweep goes on with the next pair: called once
  // per pair that was estimated whole, before any estimate of a later pair, and never for a pair
  // after a failure or a stop.
  virtual void PairDone(std::size_t /*pair*/) {}
};

// The sweep's threads come and go by the block (the workers, the bootstrap, the field's), and
// glibc's allocator gives each thread an arena of its own, which keeps the pages it once held for
// itself: a pair's index and values freed in one arena are not there for the next pair's in
// another, so that the peak grows with the pairs although what they hold at once does not.
// LimitHeapArenas caps the arenas of the process at kSweepHeapArenas (a program that sweeps calls
// it before it starts threads), and ReturnFreedMemory hands every arena's free pages back to the
// system (after a pair). Where the allocator is not glibc's, they do nothing.
inline constexpr int kSweepHeapArenas = 4;
void LimitHeapArenas() noexcept;
void ReturnFreedMemory() noexcept;

// An estimate that ended the sweep, as the run ends at it: the pair, the point's position among the
// usable lines, and the error (FloatingPointError for an undefined point when undefined points are
// not skipped).
struct SweepFailure {
  std::size_t pair = 0;
  std::int64_t pointIndex = 0;
  std::exception_ptr error;
};

// The point table and the point index of a survey, built once for the largest outer radius, and
// the workers that estimate blocks of points for every pair. Each pair's estimates are those of a
// run with its radii, `minCount`, `decimalSeparator` and `skipUndefined`: the index answers each
// window with the rows of the window select (store/point_index.h) and the estimator is the run's.
// Where the table refuses an index, or SQLite reads a window bound outside the index's margin, the
// window select of the point table answers instead, on the calling thread, as in the run. The
// index takes its rows from the points where they show the table's rows (TableRowsOf); the table
// is then loaded only when a window must ask it.
class SweepEngine {
 public:
  // `points` and `settings` must outlive the engine; `settings.pairs` is not empty.
  struct Settings {
    char decimalSeparator = '.';
    std::int32_t minCount = 5;
    bool skipUndefined = false;
    std::vector<RadiusPair> pairs;
    int workers = 0;  // threads; 0 for one per usable processor (UsableCpuCount)
    // Points estimated between two calls of the sink and of `goOn` (the first blocks shorter,
    // from 1024 points doubling): the progress bar and Ctrl+C follow the sweep at this step. The
    // workers share each block and take its points in a spatial order (SpatialOrder, strips of
    // the largest outer radius), so that neighbouring windows find their rows in the cache, as
    // the density run's blocks do.
    std::size_t blockPoints = kSpatialBlockLines;
  };
  SweepEngine(const std::vector<PointRecord>& points, const Settings& settings);
  SweepEngine(const SweepEngine&) = delete;
  SweepEngine& operator=(const SweepEngine&) = delete;
  ~SweepEngine();

  // Estimates every point for every pair, one pair after the other (each with only its own index
  // beside the largest, so that memory does not grow with the pairs) and a block of points at a
  // time: after each block the sink receives the block's estimates in file order and `goOn` is
  // called with the points done over every pair, as a count of one pass (total points times the
  // share done); its false stops the sweep there. Once a pair's points are all taken, the sink
  // hears so (PairDone) before the next pair is estimated. Returns the estimate that ended the sweep (the
  // first in point order, then in pair order; nothing reaches the sink from its block), or nothing
  // when every point was estimated or `goOn` stopped it.
  std::optional<SweepFailure> Run(SweepSink& sink,
                                  const std::function<bool(std::size_t pointsDone)>& goOn);

  // Whether the point index answers the windows (false when the table refused one).
  bool Indexed() const noexcept { return index_.has_value(); }

 private:
  struct Slot;
  // The rebanded index of `pair`, made on a thread of its own; null when the pair reads index_
  // (or there is no such pair).
  std::future<std::unique_ptr<PointIndex>> RebandFor(std::size_t pair) const;
  // The index and the estimators of `pair`, replacing those of the pair before: its index from
  // `rebanded`, which then makes the next pair's.
  void PreparePair(std::size_t pair, std::future<std::unique_ptr<PointIndex>>& rebanded);
  void EstimateBlock(std::size_t pair, std::size_t first, std::size_t count,
                     std::vector<Slot>& slots);
  // Loads the points into the point table, as pass 1 of the run does, unless it holds them.
  void LoadTable();

  const std::vector<PointRecord>& points_;
  std::vector<RunSettings> pairSettings_;
  int workers_;
  std::size_t blockPoints_;
  double largestOuterM_ = 0;
  std::vector<std::uint32_t> blockOrder_;  // the order the workers take the block's points in
  SqliteDb db_;
  bool tableLoaded_ = false;
  std::optional<PointIndex> index_;
  // The rebanded index of the pair in hand when its outer radius is not the largest.
  std::unique_ptr<PointIndex> pairIndex_;
  // Per worker, the estimator of the pair in hand (null where the table answers); after index_ and
  // pairIndex_, which they read.
  std::vector<std::unique_ptr<IndexEstimator>> estimators_;
};
