/*
 * Add appends each line to vectors that share one index, while d and se(d) grow only for lines
 * that passed. SurveyFigures and Field work on these without changing them.
 */
#include "cli/run_figures.h"

#include "points/station_spacing.h"
#include "results/parasnis.h"

void RunFigures::Reserve(std::size_t lines, bool withField) {
  // How many lines will pass is not known yet, so the vectors of passed lines are left to grow.
  for (std::vector<double>* figures : {&xOfWritten_, &yOfWritten_, &nteOfWritten_, &gOfWritten_}) {
    figures->reserve(lines);
  }
  if (withField) passedWritten_.reserve(lines);
}

void RunFigures::Add(const PointRecord& point, const DiskRingResult& result, bool withField) {
  ++linesWritten_;
  xOfWritten_.push_back(point.x);
  yOfWritten_.push_back(point.y);
  nteOfWritten_.push_back(point.nte);
  gOfWritten_.push_back(point.faa - point.pom);
  if (result.undefined) ++undefinedWritten_;
  if (result.passed) {
    dOfPassed_.push_back(result.d);
    seOfPassed_.push_back(result.se_d);
  }
  if (withField) passedWritten_.push_back(result.passed);
}

SurveySummary RunFigures::SurveyFigures() const {
  SurveySummary survey;
  survey.parasnis = FitParasnis(nteOfWritten_, gOfWritten_);
  survey.spacingM = MedianNearestNeighbourDistance(xOfWritten_, yOfWritten_);
  return survey;
}

ResultField RunFigures::Field(const ResultFieldSettings& settings) const {
  return ComputeLeanResultField(xOfWritten_, yOfWritten_, passedWritten_, dOfPassed_, seOfPassed_,
                                settings);
}
