#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "density/point_file_blocks.h"
#include "density/run_phases.h"
#include "density/run_settings.h"
#include "points/point_record.h"

// The usable lines of pass 2 in file order, read and parsed ahead in blocks on a thread of their
// own, each with its line number (counted from 1 over every line of the file). An error of the
// reader is kept and thrown once every line before it has been taken.
class UsableLines {
 public:
  // Opens the point file; throws PointFileOpenError.
  UsableLines(const RunSettings& settings, RunPhaseTimes* times);

  // The next usable line; false at the end of the file or when the reader has failed.
  bool ReadAhead(PointRecord& record, std::int64_t& lineNumber);

  // Throws the reader's error once every line read before it has been taken.
  void ThrowKeptError() const;

  // The next usable line, or false at the end of the file; throws the reader's error.
  bool Next(PointRecord& record, std::int64_t& lineNumber);

  // Lines read ahead and not written, to be taken again before any other, in this order; the
  // line numbers go with them, one for each.
  void GiveBack(const std::vector<PointRecord>& records,
                const std::vector<std::int64_t>& lineNumbers);

  // Ends the reading and releases the point file.
  void Close() { blocks_.reset(); }

 private:
  struct Line {
    PointRecord record;
    std::int64_t number = 0;
  };

  std::optional<PointFileBlocks> blocks_;
  std::vector<PointRecord> block_;
  std::vector<std::int64_t> blockLines_;  // the line number of each record of block_
  std::size_t taken_ = 0;                 // lines of block_ taken
  std::deque<Line> returned_;
  std::exception_ptr error_;
};
