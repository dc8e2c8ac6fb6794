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
  if (blockLines_ > 1) return NextOfBlock(record, lineNumber, result, line);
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

void SpatialOrder(std::span<const PointRecord> records, double stripWidthM,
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

bool QueuedEstimates::StartBlock() {
  Block& block = nextBlock_;
  block.records.clear();
  block.lines.clear();
  // The first blocks are short and each is twice the one before, up to blockLines_: the first
  // lines are written (and the window shows them) after a short wait, and the host's writing of
  // one block overlaps the workers' next one from the start of the run.
  const std::size_t size = std::min(blockLines_, kFirstBlockLines << std::min<std::size_t>(
                                                     blocksStarted_++, kBlockDoublings));
  PointRecord record;
  std::int64_t lineNumber = 0;
  while (block.records.size() < size && lines_.ReadAhead(record, lineNumber)) {
    block.records.push_back(record);
    block.lines.push_back(lineNumber);
  }
  nextStarted_ = !block.records.empty();
  if (!nextStarted_) return false;
  SpatialOrder(block.records, stripWidthM_, block.order);
  block.pushed = 0;
  block.taken = 0;
  if (block.done.size() < block.records.size()) block.done.resize(block.records.size());
  FeedBlock(false);
  return true;
}

void QueuedEstimates::FeedBlock(bool wait) {
  EstimateQueue& queue = *engine_.Queue();
  Block& block = nextBlock_;
  const std::size_t count = block.records.size();
  if (popped_.size() < queue.Capacity()) popped_.resize(queue.Capacity());
  do {
    batch_.clear();
    for (std::size_t room = queue.Room(); batch_.size() < room && block.pushed < count;) {
      batch_.push_back(block.records[block.order[block.pushed++]]);
    }
    queue.Push(batch_.data(), batch_.size());
    if (block.taken == block.pushed) return;
    // Estimates come back in the order pushed; each goes to its line's place. The lines of a
    // block are handed back when the whole block is done, so the host is woken for half the
    // queue at a time, not for every few estimates.
    const std::size_t got = queue.PopDone(popped_.data(), popped_.size(),
                                          wait ? popped_.size() / 2 : 0);
    for (std::size_t i = 0; i < got; ++i) {
      std::swap(block.done[block.order[block.taken++]], popped_[i]);
    }
  } while (wait && block.taken < count);
}

EstimateSource::Step QueuedEstimates::NextOfBlock(PointRecord& record, std::int64_t& lineNumber,
                                                  DiskRingResult& result, std::string& line) {
  if (next_ == taken_) {
    if (!nextStarted_ && !StartBlock()) {
      lines_.ThrowKeptError();
      return Step::kEnd;
    }
    {
      // The time the calling thread awaits the workers.
      const PhaseTimer timer(times_, RunPhase::kEstimates);
      FeedBlock(true);
    }
    std::swap(block_, nextBlock_);
    taken_ = block_.records.size();
    next_ = 0;
    // The next block is estimated while this one's lines are written.
    StartBlock();
  } else if (nextStarted_ && next_ % 64 == 0) {
    FeedBlock(false);
  }
  EstimateQueue::Done& done = block_.done[next_++];
  record = done.record;
  lineNumber = block_.lines[next_ - 1];
  if (done.error) {
    try {
      std::rethrow_exception(done.error);
    } catch (const BoundMarginError&) {
      // This line, the block's later lines and the next block's lines go back, in line order;
      // nothing else is in the queue.
      std::vector<PointRecord> notWritten(block_.records.begin() + (next_ - 1),
                                          block_.records.end());
      std::vector<std::int64_t> lines(block_.lines.begin() + (next_ - 1), block_.lines.end());
      if (nextStarted_) {
        notWritten.insert(notWritten.end(), nextBlock_.records.begin(), nextBlock_.records.end());
        lines.insert(lines.end(), nextBlock_.lines.begin(), nextBlock_.lines.end());
        nextStarted_ = false;
      }
      next_ = taken_;
      engine_.Abandon();
      lines_.GiveBack(notWritten, lines);
      return Step::kGivenUp;
    }
  }
  result = done.result;
  line.swap(done.line);
  return Step::kLine;
}
