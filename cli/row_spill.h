#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "points/point_record.h"
#include "results/disk_ring_result.h"

// The lines a run wrote, kept on disk rather than in memory until the density field is made: the
// CSV's rows wait for the field, and at some 150 bytes a line they would take more memory than
// the field itself. An unnamed temporary file (std::tmpfile), gone when the spill is destroyed or
// the process ends, however it ends. Not copyable.
class RowSpill {
 public:
  // Throws std::runtime_error naming the cause when no temporary file can be made.
  RowSpill();
  RowSpill(const RowSpill&) = delete;
  RowSpill& operator=(const RowSpill&) = delete;
  ~RowSpill();

  // Throws std::runtime_error on a failed write (a full disk).
  void Append(const PointRecord& point, const DiskRingResult& result);
  std::size_t Size() const noexcept { return rows_; }

  // From the first row again: Read then gives the rows in their order.
  void Rewind();
  // The next `count` rows (no more than remain) into `points` and `results`, resized to them.
  // Throws std::runtime_error on a failed read.
  void Read(std::size_t count, std::vector<PointRecord>& points,
            std::vector<DiskRingResult>& results);

 private:
  struct Row {
    PointRecord point;
    DiskRingResult result;
  };
  void Flush();

  std::FILE* file_ = nullptr;
  std::vector<Row> buffer_;  // rows not yet written
  std::size_t rows_ = 0;
};
