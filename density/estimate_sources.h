#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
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
// The order in which the workers take the `records` of a block: by strips `stripWidthM` wide
// along the longer side of the block's extent, from its least coordinate across them, and along a
// strip within it, the first line first among equals; each index of `records` once, in `order`.
// A coordinate that is no number sorts last of its kind. A survey narrower than a strip, such as
// a traverse, keeps its order along its road.
void SpatialOrder(std::span<const PointRecord> records, double stripWidthM,
                  std::vector<std::uint32_t>& order);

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
//
// With blocks of more than one line, the lines are read ahead a block at a time (the first ones
// shorter, see StartBlock) and pushed to the workers in the block's spatial order (SpatialOrder); the block's estimates are all taken before
// the first of its lines is handed back, in line order. While a block's lines are handed back, the
// next block is read and its estimates are made, so the workers do not wait for the writing. An
// error or a Stop at a line of a block then leaves the estimates of its later lines and of the
// next block unused, as the workers' estimates ahead of a line are; a BoundMarginError gives back
// its line, the block's later lines and the next block's lines, and ends the workers.
class QueuedEstimates : public EstimateSource {
 public:
  // `blockLines` as RunOptions::spatialBlockLines; the strips of the spatial order are
  // `stripWidthM` wide.
  QueuedEstimates(IndexEngine& engine, UsableLines& lines, RunPhaseTimes* times,
                  std::size_t blockLines, double stripWidthM)
      : engine_(engine),
        lines_(lines),
        times_(times),
        blockLines_(blockLines),
        stripWidthM_(stripWidthM),
        done_(engine.Queue()->Capacity()) {}

  Step Next(PointRecord& record, std::int64_t& lineNumber, DiskRingResult& result,
            std::string& line) override;

 private:
  // Fills the queue with the lines read ahead, then takes the estimates done in line order, at
  // least one; false when no line is left to estimate.
  bool TakeDone();
  // The block mode. A block read ahead and being estimated: its lines in line order, the order
  // they are pushed in, how many are pushed and taken, and the estimates taken, in line order.
  struct Block {
    std::vector<PointRecord> records;
    std::vector<std::int64_t> lines;
    std::vector<std::uint32_t> order;
    std::size_t pushed = 0;
    std::size_t taken = 0;
    std::vector<EstimateQueue::Done> done;
  };
  // Reads the next block into nextBlock_ and starts its estimates; false when no line is left.
  bool StartBlock();
  // Pushes what the queue has room for of nextBlock_ and takes the estimates done; waits for
  // them (half the queue at a time) when `wait` is set.
  void FeedBlock(bool wait);
  // The block mode's Next: hands back the lines of block_ in line order and feeds nextBlock_.
  Step NextOfBlock(PointRecord& record, std::int64_t& lineNumber, DiskRingResult& result,
                   std::string& line);

  IndexEngine& engine_;
  UsableLines& lines_;
  RunPhaseTimes* times_;
  std::size_t blockLines_;
  double stripWidthM_;
  std::vector<PointRecord> ahead_;
  std::vector<std::int64_t> aheadLines_;   // the line numbers of ahead_
  std::deque<std::int64_t> pushedLines_;   // of the lines pushed and not handed on, in order
  std::vector<std::uint32_t> order_;       // the block's lines in the order pushed
  std::vector<EstimateQueue::Done> done_;  // taken from the queue, in line order
  std::size_t taken_ = 0;                  // of done_
  std::size_t next_ = 0;                   // the first of done_ not handed on
  Block block_;                            // whose lines are handed back
  Block nextBlock_;                        // being estimated
  bool nextStarted_ = false;               // nextBlock_ holds a block
  std::size_t blocksStarted_ = 0;
  // The first block's lines, and how many times a block may be twice the one before.
  static constexpr std::size_t kFirstBlockLines = 1024;
  static constexpr std::size_t kBlockDoublings = 8;
  std::vector<PointRecord> batch_;
  std::vector<EstimateQueue::Done> popped_;
};
