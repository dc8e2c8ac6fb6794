#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "results/result_file_reader.h"

// What a run hands its host with every result line beyond what the fixed-width result file keeps:
// d to the last bit (the file rounds it to three decimals), whether the point passed its minimum
// and its se(d), which the file has no column for. A host that keeps them can give a view of the
// result file the same figures as the companion's CSV of the same run.
struct RunLine {
  double d = 0;
  std::optional<double> se;
  bool passed = false;
  bool undefined = false;
};

// Gives the records of `table`, read back from the result file that the run wrote, the run's own
// d, se(d) and status, and marks the table as having se(d). Returns false and leaves the table as
// it is when it does not hold the run's lines: another count of records, or a point that passed
// in one and not in the other.
bool AttachRunLines(ResultTable& table, const std::vector<RunLine>& lines);
