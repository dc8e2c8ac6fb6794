#include "density/estimate_queue.h"

#include <algorithm>
#include <utility>

EstimateQueue::EstimateQueue(std::vector<std::unique_ptr<PointEstimator>> estimators,
                             std::size_t capacity)
    : slots_(std::max<std::size_t>(capacity, 1)), estimators_(std::move(estimators)) {
  workers_.reserve(estimators_.size());
  try {
    for (const std::unique_ptr<PointEstimator>& estimator : estimators_) {
      workers_.emplace_back([this, &estimator] { Work(*estimator); });
    }
  } catch (...) {
    EndWorkers();
    throw;
  }
}

EstimateQueue::~EstimateQueue() { EndWorkers(); }

std::size_t EstimateQueue::Room() const {
  const MutexLock lock(mutex_);
  return ending_ ? 0 : slots_.size() - static_cast<std::size_t>(tail_ - head_);
}

bool EstimateQueue::Empty() const {
  const MutexLock lock(mutex_);
  return tail_ == head_;
}

void EstimateQueue::Push(const PointRecord* records, std::size_t count) {
  // The workers are woken by Pop, once for the records pushed since, not once per record.
  const MutexLock lock(mutex_);
  for (std::size_t i = 0; i < count; ++i) {
    Slot& slot = SlotOf(tail_++);
    slot.record = records[i];
    slot.state = SlotState::kWaiting;
  }
}

std::size_t EstimateQueue::PopDone(Done* out, std::size_t most, std::size_t least) {
  MutexLock lock(mutex_);
  // Idle workers are woken for a batch's worth of waiting records, or for the oldest record when
  // no worker has taken it (the host is about to wait for it). Fewer waiting records wait for a
  // busy worker, which takes them as it finishes: a wake-up per record would cost more than the
  // estimate of a small window.
  const std::uint64_t waiting = tail_ - nextToTake_;
  if (idleWorkers_ > 0 && waiting > 0 && (waiting >= kBatch || nextToTake_ == head_)) {
    if (waiting >= kBatch * 2) {
      workReady_.notify_all();
    } else {
      workReady_.notify_one();
    }
  }
  // The oldest record, and the least-th oldest (the newest, when fewer are queued).
  const std::uint64_t awaited =
      head_ + std::min<std::uint64_t>(std::max<std::size_t>(least, 1), tail_ - head_) - 1;
  if (least == 0 && SlotOf(head_).state != SlotState::kDone) return 0;
  if (!HeadAndDone(awaited)) {
    hostWaiting_ = true;
    hostAwaits_ = awaited;
    while (!HeadAndDone(awaited)) lock.Wait(headDone_);
    hostWaiting_ = false;
  }
  std::size_t count = 0;
  while (count < std::max<std::size_t>(most, 1) && head_ != tail_ &&
         SlotOf(head_).state == SlotState::kDone) {
    Slot& slot = SlotOf(head_);
    Done& done = out[count++];
    done.record = slot.record;
    done.result = slot.result;
    done.error = std::exchange(slot.error, nullptr);
    done.line.swap(slot.line);
    slot.state = SlotState::kFree;
    ++head_;
  }
  return count;
}

std::vector<PointRecord> EstimateQueue::Abandon() {
  EndWorkers();
  // The workers are joined: nothing else touches the slots, and the lock costs nothing.
  const MutexLock lock(mutex_);
  std::vector<PointRecord> records;
  for (std::uint64_t sequence = head_; sequence != tail_; ++sequence) {
    records.push_back(SlotOf(sequence).record);
  }
  head_ = tail_;
  return records;
}

void EstimateQueue::Work(PointEstimator& estimator) {
  MutexLock lock(mutex_);
  for (;;) {
    ++idleWorkers_;
    while (!ending_ && nextToTake_ == tail_) lock.Wait(workReady_);
    --idleWorkers_;
    if (ending_) return;
    // A few slots at once, so the handing over costs little beside the estimates.
    const std::uint64_t first = nextToTake_;
    const std::uint64_t count = std::min<std::uint64_t>(tail_ - first, kBatch);
    nextToTake_ += count;
    for (std::uint64_t sequence = first; sequence != first + count; ++sequence) {
      SlotOf(sequence).state = SlotState::kTaken;
    }
    lock.Unlock();
    // The slots are this worker's own until they are marked done.
    for (std::uint64_t sequence = first; sequence != first + count; ++sequence) {
      Slot& slot = SlotOf(sequence);
      try {
        slot.result = estimator.Estimate(slot.record);
        char line[kMaxResultLineBytes];
        slot.line.assign(line, FormatResultLine(line, slot.record, slot.result));
      } catch (...) {
        slot.error = std::current_exception();
      }
    }
    lock.Lock();
    for (std::uint64_t sequence = first; sequence != first + count; ++sequence) {
      SlotOf(sequence).state = SlotState::kDone;
    }
    // The host waits for the oldest record and the one it awaits.
    if (hostWaiting_ && HeadAndDone(hostAwaits_)) headDone_.notify_one();
  }
}

void EstimateQueue::EndWorkers() noexcept {
  {
    const MutexLock lock(mutex_);
    ending_ = true;
  }
  workReady_.notify_all();
  for (std::jthread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}
