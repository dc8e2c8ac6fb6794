#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "points/point_file_report.h"
#include "density/run_phases.h"
#include "density/run_settings.h"
#include "base/thread_safety.h"
#include "points/point_line.h"
#include "points/point_line_reader.h"
#include "points/point_record.h"

// The usable lines of the point file, in file order and in blocks, read and parsed on a thread of
// its own while the caller works on the blocks before. An error of the reader reaches
// the caller once every block read before it has been taken. Where no thread can start, the
// caller's Next reads the blocks itself.
class PointFileBlocks {
 public:
  // Opens the point file on the calling thread and starts reading; the time of reading and parsing
  // goes to `phase`. Throws PointFileOpenError; nothing has been read then.
  PointFileBlocks(const RunSettings& settings, RunPhaseTimes* times,
                  RunPhase phase = RunPhase::kPass1ReadParse);
  PointFileBlocks(const PointFileBlocks&) = delete;
  PointFileBlocks& operator=(const PointFileBlocks&) = delete;
  // Stops the reading thread and joins it; never throws.
  ~PointFileBlocks();

  // Replaces `block` with the next block, and `lines` (when given) with the line number of each of
  // its records, counted from 1 over every line of the file; false once every usable line has been
  // taken. Throws PointFileDecodingError and PointFileReadError at their place in the file.
  bool Next(std::vector<PointRecord>& block, std::vector<std::int64_t>* lines = nullptr);

  // The unusable lines and their first reasons; complete once Next has returned false. Its count
  // of usable lines is left to the caller, who counts the records taken.
  const PointFileReport& Report() const noexcept { return report_; }

 private:
  // Lines in a block: enough to make the hand-over rare, few enough to keep the caller busy soon.
  static constexpr std::size_t kBlockRecords = 4096;
  // Blocks read ahead at most.
  static constexpr std::size_t kBlocksAhead = 8;

  struct Block {
    std::vector<PointRecord> records;
    std::vector<std::int64_t> lines;  // the line number of each record
  };

  // Reads one block on the calling thread; false at the end of the file. Throws the reader's
  // errors.
  bool ReadBlock(std::vector<PointRecord>& records, std::vector<std::int64_t>& lines);
  void ReadAhead();

  // Counts the line and keeps its reason among the first few, unless it is a heading.
  void NoteUnusable(const std::string& line, const PointLineFault& fault);
  // The end of the file: the lines kept back as headings are unusable lines after all when no
  // usable line came.
  void EndReport();

  const RunSettings& settings_;
  RunPhaseTimes* times_;
  RunPhase phase_;
  PointLineReader reader_;
  // Written by whoever reads the blocks (the thread, or the caller without one); the caller reads
  // them once the end has been handed over.
  std::int64_t lineNumber_ = 0;
  PointFileReport report_;
  // Until the first usable line, the lines that hold no number in a chosen column are kept back
  // here, in the form of a report: they are headings once a usable line follows.
  bool pointSeen_ = false;
  PointFileReport keptBack_;
  std::vector<std::int64_t> unusedLines_;  // the line numbers no caller asked for, without a thread

  Mutex mutex_;
  std::condition_variable blockReady_;  // the caller waits here for a block or the end
  std::condition_variable roomReady_;   // the thread waits here for room or a stop
  std::deque<Block> blocks_ TOVREL_GUARDED_BY(mutex_);
  bool ended_ TOVREL_GUARDED_BY(mutex_) = false;  // no block comes after these
  bool stopping_ TOVREL_GUARDED_BY(mutex_) = false;
  std::exception_ptr error_ TOVREL_GUARDED_BY(mutex_);  // comes after the blocks
  std::optional<std::jthread> thread_;                  // last: it reads the members above
};
