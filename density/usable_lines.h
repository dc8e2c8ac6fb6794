#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "density/point_file_blocks.h"
#include "density/run_phases.h"
#include "density/run_settings.h"
#include "points/point_record.h"

// The usable lines of pass 2 in file order, read and parsed ahead in blocks on a thread of their
// own. An error of the reader is kept and thrown once every line before it has been taken.
class UsableLines {
 public:
  // Opens the point file; throws PointFileOpenError.
  UsableLines(const RunSettings& settings, RunPhaseTimes* times);

  // The next usable line; false at the end of the file or when the reader has failed.
  bool ReadAhead(PointRecord& record);

  // Throws the reader's error once every line read before it has been taken.
  void ThrowKeptError() const;

  // The next usable line, or false at the end of the file; throws the reader's error.
  bool Next(PointRecord& record);

  // Lines read ahead and not written, to be taken again before any other, in this order.
  void GiveBack(const std::vector<PointRecord>& records);

  // Ends the reading and releases the point file.
  void Close() { blocks_.reset(); }

 private:
  std::optional<PointFileBlocks> blocks_;
  std::vector<PointRecord> block_;
  std::size_t taken_ = 0;  // lines of block_ taken
  std::deque<PointRecord> returned_;
  std::exception_ptr error_;
};
