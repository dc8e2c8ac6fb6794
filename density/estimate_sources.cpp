#include "density/estimate_sources.h"

#include <exception>

#include "density/window_estimate.h"
#include "results/result_file.h"
#include "store/window_bounds.h"

EstimateSource::Step QueryEstimates::Next(PointRecord& record, DiskRingResult& result,
                                          std::string& line) {
  if (!lines_.Next(record)) return Step::kEnd;
  const PhaseTimer timer(times_, RunPhase::kEstimates);
  result = EstimateWithQuery(db_, settings_, record);
  char bytes[kMaxResultLineBytes];
  line.assign(bytes, FormatResultLine(bytes, record, result));
  return Step::kLine;
}

EstimateSource::Step QueuedEstimates::Next(PointRecord& record, DiskRingResult& result,
                                           std::string& line) {
  if (next_ == taken_ && !TakeDone()) {
    lines_.ThrowKeptError();
    return Step::kEnd;
  }
  EstimateQueue::Done& done = done_[next_++];
  if (done.error) {
    try {
      std::rethrow_exception(done.error);
    } catch (const BoundMarginError&) {
      std::vector<PointRecord> notWritten;
      for (std::size_t i = next_ - 1; i < taken_; ++i) notWritten.push_back(done_[i].record);
      next_ = taken_;
      const std::vector<PointRecord> queued = engine_.Abandon();
      notWritten.insert(notWritten.end(), queued.begin(), queued.end());
      lines_.GiveBack(notWritten);
      return Step::kGivenUp;
    }
  }
  record = done.record;
  result = done.result;
  line.swap(done.line);
  return Step::kLine;
}

bool QueuedEstimates::TakeDone() {
  EstimateQueue& queue = *engine_.Queue();
  ahead_.clear();
  for (std::size_t room = queue.Room(); ahead_.size() < room;) {
    PointRecord record;
    if (!lines_.ReadAhead(record)) break;
    ahead_.push_back(record);
  }
  queue.Push(ahead_.data(), ahead_.size());
  if (queue.Empty()) return false;
  // The time the calling thread awaits the workers.
  const PhaseTimer timer(times_, RunPhase::kEstimates);
  taken_ = queue.PopDone(done_.data(), done_.size());
  next_ = 0;
  return true;
}
