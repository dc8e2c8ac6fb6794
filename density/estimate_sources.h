#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "density/estimate_queue.h"
#include "density/index_engine.h"
#include "density/run_phases.h"
#include "density/run_settings.h"
#include "density/usable_lines.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "store/sqlite_db.h"

// Where pass 2 takes each usable line and its estimate from, in file order.
class EstimateSource {
 public:
  enum class Step {
    kLine,    // a line and its estimate
    kEnd,     // no further line
    kGivenUp  // this source cannot go on; the lines it had read ahead are given back
  };

  virtual ~EstimateSource() = default;
  // On kLine, `record` and `lineNumber` are the line's and `line` holds the bytes of its result
  // line (FormatResultLine). When the line's estimate throws, `record` and `lineNumber` are the
  // line's too.
  virtual Step Next(PointRecord& record, std::int64_t& lineNumber, DiskRingResult& result,
                    std::string& line) = 0;
};

// One window select of the point table per line, on the calling thread.
class QueryEstimates : public EstimateSource {
 public:
  QueryEstimates(SqliteDb& db, const RunSettings& settings, UsableLines& lines,
                 RunPhaseTimes* times)
      : db_(db), settings_(settings), lines_(lines), times_(times) {}

  Step Next(PointRecord& record, std::int64_t& lineNumber, DiskRingResult& result,
            std::string& line) override;

 private:
  SqliteDb& db_;
  const RunSettings& settings_;
  UsableLines& lines_;
  RunPhaseTimes* times_;
};

// The estimates of the index engine's workers, handed back in line order. Gives up when SQLite
// reads a window bound otherwise than the index assumed (BoundMarginError): the workers end and
// that line and every line pushed after it go back to the usable lines.
class QueuedEstimates : public EstimateSource {
 public:
  QueuedEstimates(IndexEngine& engine, UsableLines& lines, RunPhaseTimes* times)
      : engine_(engine), lines_(lines), times_(times), done_(engine.Queue()->Capacity()) {}

  Step Next(PointRecord& record, std::int64_t& lineNumber, DiskRingResult& result,
            std::string& line) override;

 private:
  // Fills the queue with the lines read ahead, then takes the estimates done in line order, at
  // least one; false when no line is left to estimate.
  bool TakeDone();

  IndexEngine& engine_;
  UsableLines& lines_;
  RunPhaseTimes* times_;
  std::vector<PointRecord> ahead_;
  std::vector<std::int64_t> aheadLines_;   // the line numbers of ahead_
  std::deque<std::int64_t> pushedLines_;   // of the lines pushed and not handed on, in order
  std::vector<EstimateQueue::Done> done_;  // taken from the queue, in line order
  std::size_t taken_ = 0;                  // of done_
  std::size_t next_ = 0;                   // the first of done_ not handed on
};
