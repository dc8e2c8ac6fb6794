#include "density/point_file_blocks.h"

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
      const MutexLock lock(mutex_);
      stopping_ = true;
    }
    roomReady_.notify_all();
    thread_.reset();  // joins
  }
}

bool PointFileBlocks::ReadBlock(std::vector<PointRecord>& block) {
  const PhaseTimer timer(times_, phase_);
  PointRecord record;
  while (block.size() < kBlockRecords && !reader_.EndOfStream()) {
    const std::string line = reader_.ReadLine();
    ++lineNumber_;
    const PointLineFault fault =
        ParsePointLineOrFault(line, settings_.decimalSeparator, settings_.columns, record);
    if (fault.kind == PointLineFault::Kind::kNone) {
      block.push_back(record);
    } else {
      NoteUnusable(line, fault);
    }
  }
  return !block.empty();
}

void PointFileBlocks::NoteUnusable(const std::string& line, const PointLineFault& fault) {
  if (lineNumber_ == 1 && IsHeadingLine(line, settings_.decimalSeparator, settings_.columns)) {
    report_.heading = true;
    return;
  }
  ++report_.unusableLines;
  if (report_.firstUnusable.size() < PointFileReport::kReasonsKept) {
    report_.firstUnusable.push_back({lineNumber_, DescribePointLineFault(fault)});
  }
  PointRecord other;
  if (ParsePointLine(line, report_.otherSeparator, settings_.columns, other)) {
    ++report_.usableUnderOtherSeparator;
  }
}

void PointFileBlocks::ReadAhead() {
  std::exception_ptr error;
  std::vector<PointRecord> block;
  try {
    block.reserve(kBlockRecords);
    while (ReadBlock(block)) {
      MutexLock lock(mutex_);
      while (!stopping_ && blocks_.size() >= kBlocksAhead) lock.Wait(roomReady_);
      if (stopping_) return;
      blocks_.push_back(std::move(block));
      lock.Unlock();
      blockReady_.notify_one();
      block = std::vector<PointRecord>();
      block.reserve(kBlockRecords);
    }
  } catch (...) {
    error = std::current_exception();
  }
  reader_.Close();
  {
    const MutexLock lock(mutex_);
    // The lines read before an error come before it.
    if (!block.empty()) blocks_.push_back(std::move(block));
    ended_ = true;
    error_ = error;
  }
  blockReady_.notify_one();
}

bool PointFileBlocks::Next(std::vector<PointRecord>& block) {
  if (!thread_) {
    block.clear();
    if (ReadBlock(block)) return true;
    reader_.Close();
    return false;
  }
  MutexLock lock(mutex_);
  while (blocks_.empty() && !ended_) lock.Wait(blockReady_);
  if (!blocks_.empty()) {
    block = std::move(blocks_.front());
    blocks_.pop_front();
    lock.Unlock();
    roomReady_.notify_one();
    return true;
  }
  if (error_) std::rethrow_exception(error_);
  return false;
}
