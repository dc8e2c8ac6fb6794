#include "density/usable_lines.h"

#include <utility>

UsableLines::UsableLines(const RunSettings& settings, RunPhaseTimes* times)
    : blocks_(std::in_place, settings, times, RunPhase::kPass2Read) {}

bool UsableLines::ReadAhead(PointRecord& record) {
  if (!returned_.empty()) {
    record = returned_.front();
    returned_.pop_front();
    return true;
  }
  if (taken_ == block_.size()) {
    if (error_ || !blocks_) return false;
    try {
      taken_ = 0;
      block_.clear();
      if (!blocks_->Next(block_)) {
        Close();
        return false;
      }
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
  }
  record = block_[taken_++];
  return true;
}

void UsableLines::ThrowKeptError() const {
  if (error_ && returned_.empty()) std::rethrow_exception(error_);
}

bool UsableLines::Next(PointRecord& record) {
  if (ReadAhead(record)) return true;
  ThrowKeptError();
  return false;
}

void UsableLines::GiveBack(const std::vector<PointRecord>& records) {
  returned_.insert(returned_.begin(), records.begin(), records.end());
}
