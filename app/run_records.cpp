/*
 * Overwrites the rows read back from a result file with the run's own records, matched by index.
 */
#include "app/run_records.h"

bool AttachRunRecords(ResultTable& table, const std::vector<RunRecord>& records) {
  if (table.records.size() != records.size()) return false;
  // Checked before any write, so a late mismatch cannot leave half-replaced rows.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (table.records[i].passed != records[i].result.passed) return false;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    ResultRecord& record = table.records[i];
    record.point = records[i].point;
    record.result = records[i].result;
    record.passed = records[i].result.passed;
    record.se_d = records[i].result.se_d;
  }
  table.hasSe = true;
  return true;
}
