/*
 * Overwrites the rounded d of records read back from a file with the run's own values, pairing
 * record and line by position alone.
 */
#include "results/run_lines.h"

bool AttachRunLines(ResultTable& table, const std::vector<RunLine>& lines) {
  if (table.records.size() != lines.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (table.records[i].passed != lines[i].passed) return false;
  }
  // Writing waits until all passed flags match, so a late mismatch changes nothing.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ResultRecord& record = table.records[i];
    record.result.d = lines[i].d;
    record.result.passed = lines[i].passed;
    record.result.se_d = lines[i].se;
    record.result.undefined = lines[i].undefined;
    record.se_d = lines[i].se;
  }
  table.hasSe = true;
  return true;
}
