#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_safety.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/result_file.h"

// Computes the estimate of one point; each worker thread owns one.
class PointEstimator {
 public:
  virtual ~PointEstimator() = default;
  virtual DiskRingResult Estimate(const PointRecord& point) = 0;
};

// The estimates of pass 2, computed ahead on worker threads and handed back in line order, each
// with the bytes of its result line (FormatResultLine), formatted by the worker too.
//
// The host hands records over and takes estimates back many at a time where it can, so the lock
// is taken a few times per batch of lines, not several times per line.
//
// The thread that hosts the run (the host thread) pushes the records of the usable lines in file
// order and pops their estimates in the same order; it alone calls the public functions. Each
// pushed record has one slot of a fixed ring until it is popped. A worker takes the oldest slots
// that no worker has taken, a few at a time; while it computes, they are the worker's own and
// nothing else touches them; then it marks them done. `mutex_` guards the slot states and the
// counters; the host waits on `headDone_` for the oldest slot, the workers on `workReady_` for a
// slot to take or for the end. The workers are std::jthreads, ended and joined on every way out.
class EstimateQueue {
 public:
  // Starts one worker for each estimator, with `capacity` slots (at least one).
  EstimateQueue(std::vector<std::unique_ptr<PointEstimator>> estimators, std::size_t capacity);
  EstimateQueue(const EstimateQueue&) = delete;
  EstimateQueue& operator=(const EstimateQueue&) = delete;
  // Lets each worker finish the batch in hand, drops every result not popped, joins.
  ~EstimateQueue();

  // The estimate of one record: the result and the bytes of its result line, or the error that
  // the estimator or the formatting threw.
  struct Done {
    PointRecord record;
    DiskRingResult result;
    std::exception_ptr error;
    std::string line;
  };

  std::size_t Capacity() const { return slots_.size(); }
  // The count of records that Push takes now; none once the queue has been abandoned.
  std::size_t Room() const TOVREL_EXCLUDES(mutex_);
  bool HasRoom() const { return Room() > 0; }
  bool Empty() const TOVREL_EXCLUDES(mutex_);
  // Queues records in their order; it wakes no worker, Pop does that for the records pushed
  // before it. At most Room() records.
  void Push(const PointRecord* records, std::size_t count) TOVREL_EXCLUDES(mutex_);
  void Push(const PointRecord& record) { Push(&record, 1); }
  // Wakes idle workers for the records waiting, then waits for the estimate of the oldest record
  // pushed and not popped, and hands it over with the estimates after it that are done, up to
  // `most` (at least one), into out[0], out[1], ... Returns their count. The lines' buffers are
  // exchanged, so a caller that keeps its Done objects lets the queue reuse their room. Only when
  // !Empty(). With `least` above one it waits until the `least`-th oldest estimate is done too
  // (or the last one pushed, if fewer are queued), so that a caller with no use for single lines
  // is woken once for many of them. With `least` 0 it does not wait: it returns 0 when the oldest
  // estimate is not done.
  std::size_t PopDone(Done* out, std::size_t most, std::size_t least = 1) TOVREL_EXCLUDES(mutex_);
  Done Pop() {
    Done done;
    PopDone(&done, 1);
    return done;
  }
  // Lets each worker finish the batch in hand and joins the workers; returns the records pushed
  // and not popped, oldest first. The queue takes no further record.
  std::vector<PointRecord> Abandon() TOVREL_EXCLUDES(mutex_);

 private:
  // The most slots a worker takes at once.
  static constexpr std::uint64_t kBatch = 8;

  enum class SlotState { kFree, kWaiting, kTaken, kDone };
  struct Slot {
    PointRecord record;
    DiskRingResult result;
    std::exception_ptr error;
    std::string line;
    // Read and written with mutex_ held (beyond what the analysis can check from here).
    SlotState state = SlotState::kFree;
  };

  void Work(PointEstimator& estimator) TOVREL_EXCLUDES(mutex_);
  // Asks the workers to end and joins them.
  void EndWorkers() noexcept TOVREL_EXCLUDES(mutex_);
  Slot& SlotOf(std::uint64_t sequence) { return slots_[sequence % slots_.size()]; }
  // Whether the oldest record and the one of `sequence` are done.
  bool HeadAndDone(std::uint64_t sequence) TOVREL_REQUIRES(mutex_) {
    return SlotOf(head_).state == SlotState::kDone && SlotOf(sequence).state == SlotState::kDone;
  }

  mutable Mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable headDone_;
  std::vector<Slot> slots_;
  std::uint64_t head_ TOVREL_GUARDED_BY(mutex_) = 0;        // oldest record not popped
  std::uint64_t tail_ TOVREL_GUARDED_BY(mutex_) = 0;        // sequence of the next push
  std::uint64_t nextToTake_ TOVREL_GUARDED_BY(mutex_) = 0;  // oldest record no worker has taken
  bool ending_ TOVREL_GUARDED_BY(mutex_) = false;
  int idleWorkers_ TOVREL_GUARDED_BY(mutex_) = 0;            // workers waiting on workReady_
  bool hostWaiting_ TOVREL_GUARDED_BY(mutex_) = false;       // the host waits on headDone_
  std::uint64_t hostAwaits_ TOVREL_GUARDED_BY(mutex_) = 0;   // for this sequence to be done too
  std::vector<std::unique_ptr<PointEstimator>> estimators_;  // one per worker
  std::vector<std::jthread> workers_;
};
