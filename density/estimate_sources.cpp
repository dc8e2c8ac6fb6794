#include "density/estimate_sources.h"

#include <exception>

#include "density/window_estimate.h"
#include "results/result_file.h"
#include "store/window_bounds.h"

EstimateSource::Step QueryEstimates::Next(PointRecord& record, std::int64_t& lineNumber,
                                          DiskRingResult& result, std::string& line) {
  if (!lines_.Next(record, lineNumber)) return Step::kEnd;
  const PhaseTimer timer(times_, RunPhase::kEstimates);
  result = EstimateWithQuery(db_, settings_, record);
  char bytes[kMaxResultLineBytes];
  line.assign(bytes, FormatResultLine(bytes, record, result));
  return Step::kLine;
}

EstimateSource::Step QueuedEstimates::Next(PointRecord& record, std::int64_t& lineNumber,
                                           DiskRingResult& result, std::string& line) {
  if (next_ == taken_ && !TakeDone()) {
    lines_.ThrowKeptError();
    return Step::kEnd;
  }
  EstimateQueue::Done& done = done_[next_++];
  record = done.record;
  lineNumber = pushedLines_.front();
  if (done.error) {
    try {
      std::rethrow_exception(done.error);
    } catch (const BoundMarginError&) {
      // pushedLines_ holds the line numbers of this line and of every line after it.
      std::vector<PointRecord> notWritten;
      for (std::size_t i = next_ - 1; i < taken_; ++i) notWritten.push_back(done_[i].record);
      next_ = taken_;
      const std::vector<PointRecord> queued = engine_.Abandon();
      notWritten.insert(notWritten.end(), queued.begin(), queued.end());
      lines_.GiveBack(notWritten, {pushedLines_.begin(), pushedLines_.end()});
      pushedLines_.clear();
      return Step::kGivenUp;
    }
  }
  pushedLines_.pop_front();
  result = done.result;
  line.swap(done.line);
  return Step::kLine;
}

bool QueuedEstimates::TakeDone() {
  EstimateQueue& queue = *engine_.Queue();
  ahead_.clear();
  aheadLines_.clear();
  for (std::size_t room = queue.Room(); ahead_.size() < room;) {
    PointRecord record;
    std::int64_t lineNumber = 0;
    if (!lines_.ReadAhead(record, lineNumber)) break;
    ahead_.push_back(record);
    aheadLines_.push_back(lineNumber);
  }
  queue.Push(ahead_.data(), ahead_.size());
  pushedLines_.insert(pushedLines_.end(), aheadLines_.begin(), aheadLines_.end());
  if (queue.Empty()) return false;
  // The time the calling thread awaits the workers.
  const PhaseTimer timer(times_, RunPhase::kEstimates);
  taken_ = queue.PopDone(done_.data(), done_.size());
  next_ = 0;
  return true;
}
