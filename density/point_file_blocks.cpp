/*
 * Turns the lines of a point file into blocks of parsed records and keeps account of the lines
 * that give none. ReadBlock does the reading and parsing; ReadAhead calls it on the thread and
 * queues the blocks, and Next takes them from the queue, or calls ReadBlock itself where there is
 * no thread. mutex_ guards the queue and its flags, while the reader and the report belong to
 * whichever side reads.
 */
#include "density/point_file_blocks.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "points/point_line.h"

PointFileBlocks::PointFileBlocks(const RunSettings& settings, RunPhaseTimes* times, RunPhase phase)
    : settings_(settings), times_(times), phase_(phase) {
  report_.otherSeparator = settings.decimalSeparator == '.' ? ',' : '.';
  reader_.Open(settings.pointFilePath);
  try {
    thread_.emplace([this] { ReadAhead(); });
  } catch (const std::system_error&) {
    // No thread: Next reads on the caller's thread.
  }
}

PointFileBlocks::~PointFileBlocks() {
  if (thread_) {
    {
      // Set under the mutex, so that the thread cannot miss the stop between testing the flag and
      // starting to wait.
      const MutexLock lock(mutex_);
      stopping_ = true;
    }
    roomReady_.notify_all();
    thread_.reset();  // joins
  }
}

bool PointFileBlocks::ReadBlock(std::vector<PointRecord>& records,
                                std::vector<std::int64_t>& lines) {
  const PhaseTimer timer(times_, phase_);
  PointRecord record;
  // Only usable lines fill a block, so a long run of unusable ones is read through in one call.
  // With vectors that come in empty, no records therefore means the end of the file.
  while (records.size() < kBlockRecords && !reader_.EndOfStream()) {
    const std::string line = reader_.ReadLine();
    ++lineNumber_;
    const PointLineFault fault =
        ParsePointLineOrFault(line, settings_.decimalSeparator, settings_.columns, record);
    if (fault.kind == PointLineFault::Kind::kNone) {
      records.push_back(record);
      lines.push_back(lineNumber_);
      if (!pointSeen_) {
        pointSeen_ = true;
        report_.headingLines += keptBack_.unusableLines;
        keptBack_ = PointFileReport();
      }
    } else {
      NoteUnusable(line, fault);
    }
  }
  if (records.empty()) EndReport();
  return !records.empty();
}

void PointFileBlocks::NoteUnusable(const std::string& line, const PointLineFault& fault) {
  const char separator = settings_.decimalSeparator;
  if (lineNumber_ == 1 && IsHeadingLine(line, separator, settings_.columns)) {
    report_.headingLines = 1;
    return;
  }
  PointRecord other;
  const bool usableUnderOther =
      ParsePointLine(line, report_.otherSeparator, settings_.columns, other);
  // A line that the other separator would make a point is no heading: it belongs to the hint.
  PointFileReport& report =
      !pointSeen_ && !usableUnderOther && HoldsNoChosenNumber(line, separator, settings_.columns)
          ? keptBack_
          : report_;
  ++report.unusableLines;
  if (report.firstUnusable.size() < PointFileReport::kReasonsKept) {
    report.firstUnusable.push_back({lineNumber_, DescribePointLineFault(fault)});
  }
  if (usableUnderOther) ++report.usableUnderOtherSeparator;
}

void PointFileBlocks::EndReport() {
  if (pointSeen_ || keptBack_.unusableLines == 0) return;
  // No usable line: every line kept back is reported, in file order with the others.
  report_.unusableLines += keptBack_.unusableLines;
  // Each list holds up to 5 reasons, so the merged one may hold 10 before it is sorted by line and
  // cut back to 5.
  std::vector<PointFileReport::UnusableLine>& first = report_.firstUnusable;
  first.insert(first.end(), keptBack_.firstUnusable.begin(), keptBack_.firstUnusable.end());
  std::sort(first.begin(), first.end(),
            [](const auto& a, const auto& b) { return a.line < b.line; });
  if (first.size() > PointFileReport::kReasonsKept) first.resize(PointFileReport::kReasonsKept);
  keptBack_ = PointFileReport();
}

void PointFileBlocks::ReadAhead() {
  std::exception_ptr error;
  Block block;
  try {
    block.records.reserve(kBlockRecords);
    block.lines.reserve(kBlockRecords);
    while (ReadBlock(block.records, block.lines)) {
      MutexLock lock(mutex_);
      while (!stopping_ && blocks_.size() >= kBlocksAhead) lock.Wait(roomReady_);
      // Only the destructor sets stopping_, so no caller is left in Next waiting for ended_.
      if (stopping_) return;
      blocks_.push_back(std::move(block));
      lock.Unlock();
      blockReady_.notify_one();
      // The vectors were moved from, so a fresh block gives ReadBlock the empty ones it needs.
      block = Block();
      block.records.reserve(kBlockRecords);
      block.lines.reserve(kBlockRecords);
    }
  } catch (...) {
    error = std::current_exception();
  }
  reader_.Close();
  {
    const MutexLock lock(mutex_);
    // The lines read before an error come before it.
    if (!block.records.empty()) blocks_.push_back(std::move(block));
    // The last write to report_ comes before this, so a caller that sees the end under the mutex
    // can read the report without a lock.
    ended_ = true;
    error_ = error;
  }
  blockReady_.notify_one();
}

bool PointFileBlocks::Next(std::vector<PointRecord>& block, std::vector<std::int64_t>* lines) {
  if (!thread_) {
    std::vector<std::int64_t>& blockLines = lines != nullptr ? *lines : unusedLines_;
    block.clear();
    blockLines.clear();
    if (ReadBlock(block, blockLines)) return true;
    reader_.Close();
    return false;
  }
  MutexLock lock(mutex_);
  while (blocks_.empty() && !ended_) lock.Wait(blockReady_);
  // Blocks go out before the end or the error is looked at, which keeps an error at its place in
  // the file.
  if (!blocks_.empty()) {
    block = std::move(blocks_.front().records);
    if (lines != nullptr) *lines = std::move(blocks_.front().lines);
    blocks_.pop_front();
    lock.Unlock();
    roomReady_.notify_one();
    return true;
  }
  // error_ stays set, so a further call throws it again.
  if (error_) std::rethrow_exception(error_);
  return false;
}
