#include "density/estimate_sources.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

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
  if (next_ == taken_ && !(blockLines_ > 1 ? TakeBlock() : TakeDone())) {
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

void SpatialOrder(const std::vector<PointRecord>& records, double stripWidthM,
                  std::vector<std::uint32_t>& order) {
  double xMin = std::numeric_limits<double>::infinity();
  double xMax = -xMin;
  double yMin = xMin;
  double yMax = -xMin;
  for (const PointRecord& record : records) {
    xMin = std::min(xMin, record.x);
    xMax = std::max(xMax, record.x);
    yMin = std::min(yMin, record.y);
    yMax = std::max(yMax, record.y);
  }
  // The strips run along the longer side: a sweep along a strip then covers the most points.
  const bool stripsOfX = yMax - yMin > xMax - xMin;
  const double across = stripsOfX ? xMin : yMin;
  constexpr double kLast = std::numeric_limits<double>::infinity();
  struct Key {
    double strip;
    double along;
    std::uint32_t line;
  };
  std::vector<Key> keys(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const double a = stripsOfX ? records[i].x : records[i].y;
    const double b = stripsOfX ? records[i].y : records[i].x;
    double strip = std::floor((a - across) / stripWidthM);
    if (std::isnan(strip)) strip = kLast;  // a coordinate, a width or a least one that is no number
    keys[i] = {strip, std::isnan(b) ? kLast : b, static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [](const Key& first, const Key& second) {
    if (first.strip != second.strip) return first.strip < second.strip;
    if (first.along != second.along) return first.along < second.along;
    return first.line < second.line;
  });
  order.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].line;
}

bool QueuedEstimates::TakeBlock() {
  EstimateQueue& queue = *engine_.Queue();
  ahead_.clear();
  aheadLines_.clear();
  PointRecord record;
  std::int64_t lineNumber = 0;
  while (ahead_.size() < blockLines_ && lines_.ReadAhead(record, lineNumber)) {
    ahead_.push_back(record);
    aheadLines_.push_back(lineNumber);
  }
  if (ahead_.empty()) return false;
  // Nothing else is in the queue: the block's lines are the lines pushed, in line order.
  pushedLines_.assign(aheadLines_.begin(), aheadLines_.end());
  SpatialOrder(ahead_, stripWidthM_, order_);
  const std::size_t count = ahead_.size();
  if (done_.size() < count) done_.resize(count);
  // The time the calling thread orders the block and awaits the workers.
  const PhaseTimer timer(times_, RunPhase::kEstimates);
  std::vector<EstimateQueue::Done> popped(queue.Capacity());
  std::size_t pushed = 0;
  std::size_t taken = 0;
  std::vector<PointRecord> batch;
  while (taken < count) {
    batch.clear();
    for (std::size_t room = queue.Room(); batch.size() < room && pushed < count; ++pushed) {
      batch.push_back(ahead_[order_[pushed]]);
    }
    queue.Push(batch.data(), batch.size());
    // Estimates come back in the order pushed; each goes to its line's place.
    // The lines of a block are written when the whole block is done: the host is woken for half
    // the queue at a time, not for every few estimates.
    const std::size_t got = queue.PopDone(popped.data(), popped.size(), popped.size() / 2);
    for (std::size_t i = 0; i < got; ++i) std::swap(done_[order_[taken++]], popped[i]);
  }
  taken_ = count;
  next_ = 0;
  return true;
}
