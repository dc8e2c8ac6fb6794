/*
 * Hands out records from two sources: lines given back come first, then the current block,
 * refilled once taken_ reaches its end.
 */
#include "density/usable_lines.h"

#include <utility>

UsableLines::UsableLines(const RunSettings& settings, RunPhaseTimes* times)
    : blocks_(std::in_place, settings, times, RunPhase::kPass2Read) {}

bool UsableLines::ReadAhead(PointRecord& record, std::int64_t& lineNumber) {
  if (!returned_.empty()) {
    record = returned_.front().record;
    lineNumber = returned_.front().number;
    returned_.pop_front();
    return true;
  }
  if (taken_ == block_.size()) {
    // Tested only when the block is used up, so lines already read are still handed out after
    // Close.
    if (error_ || !blocks_) return false;
    try {
      taken_ = 0;
      block_.clear();
      if (!blocks_->Next(block_, &blockLines_)) {
        Close();
        return false;
      }
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
  }
  lineNumber = blockLines_[taken_];
  record = block_[taken_++];
  return true;
}

void UsableLines::ThrowKeptError() const {
  // With lines given back still waiting, the error stays kept until they are taken.
  if (error_ && returned_.empty()) std::rethrow_exception(error_);
}

bool UsableLines::Next(PointRecord& record, std::int64_t& lineNumber) {
  if (ReadAhead(record, lineNumber)) return true;
  ThrowKeptError();
  return false;
}

void UsableLines::GiveBack(const std::vector<PointRecord>& records,
                           const std::vector<std::int64_t>& lineNumbers) {
  std::vector<Line> lines;
  lines.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) lines.push_back({records[i], lineNumbers[i]});
  // Goes in at the front as one range, keeping file order: 5 and 6 given back before a waiting 7
  // come out as 5, 6, 7.
  returned_.insert(returned_.begin(), lines.begin(), lines.end());
}
