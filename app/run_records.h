#pragma once

#include <vector>

#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/result_file_reader.h"

// One result line of the window's run as the run had it before the fixed-width result file
// rounded it: the point's six values as read from the point file and its whole estimate (the six
// means and d to the last bit, n, N, whether it passed, se(d), which the file has no column for).
struct RunRecord {
  PointRecord point;
  DiskRingResult result;
};

// Gives the records of `table`, read back from the result file that the run wrote, the run's own
// points and estimates, and marks the table as having se(d): the table then holds what the
// companion's CSV of the same run holds, and a view or export of it gives the companion's figures
// and values. Returns false and leaves the table as it is when it does not hold the run's lines:
// another count of records, or a point that passed in one and not in the other.
bool AttachRunRecords(ResultTable& table, const std::vector<RunRecord>& records);
