#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/run_summary.h"
#include "density/result_field.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"

// What the companion's summary and density field are made from, gathered from the result lines
// as the run writes them: how many, how many undefined, d and se(d) of the passed ones, and of
// every line its position, nte and faa - pom (and, with a field, whether it passed), in file order.
class RunFigures {
 public:
  // Room for `lines` result lines at once, not by doubling and copying; with `withField` also for
  // which passed.
  void Reserve(std::size_t lines, bool withField);
  // One result line written; with `withField` it is kept whether it passed.
  void Add(const PointRecord& point, const DiskRingResult& result, bool withField);

  std::int64_t LinesWritten() const noexcept { return linesWritten_; }
  // Points written as undefined (--undefined skip).
  std::int64_t UndefinedWritten() const noexcept { return undefinedWritten_; }
  const std::vector<double>& DOfPassed() const noexcept { return dOfPassed_; }
  const std::vector<std::optional<double>>& SeOfPassed() const noexcept { return seOfPassed_; }
  // What the survey as a whole says, from the points written: the Parasnis fit of their own
  // faa - pom on nte and the station spacing of their positions.
  SurveySummary SurveyFigures() const;
  // The density field over the lines written (their passing kept by Add with `withField`).
  // Throws what ComputeLeanResultField throws.
  ResultField Field(const ResultFieldSettings& settings) const;

 private:
  std::int64_t linesWritten_ = 0;
  std::int64_t undefinedWritten_ = 0;
  std::vector<double> dOfPassed_;
  std::vector<std::optional<double>> seOfPassed_;  // se_d of the passed points, as dOfPassed_
  // x, y, nte and faa - pom of every point written, in file order.
  std::vector<double> xOfWritten_;
  std::vector<double> yOfWritten_;
  std::vector<double> nteOfWritten_;
  std::vector<double> gOfWritten_;
  std::vector<bool> passedWritten_;  // with a field: which lines passed
};
