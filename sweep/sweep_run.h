#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/parasnis.h"
#include "sweep/sweep_criterion.h"
#include "sweep/sweep_engine.h"
#include "sweep/sweep_figures.h"
#include "view/sweep_plot.h"

// The whole of tovrel-density-sweep for `arguments` (without the program name): the figures of the
// pairs and the Parasnis line to `out`, the station spacing, messages, the suggestion and the
// progress bar to `err` (the bar only when `errIsTerminal` and not --quiet). Returns the exit
// status: 0 done, 1 an error reported, 2 bad usage, 130 stopped by Ctrl+C. The caller has set the
// locale and installed the interrupt handler.
int RunSweep(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
             bool errIsTerminal);

// Whether the suggestion may take the pair, so that it is judged: at least half of the points
// passed, enough trusted points, a weighted median.
bool MayBeJudged(const PairFigures& figures);

// The pair judged by the criterion (sweep/sweep_criterion.h) at the stations `judged` (those of
// FindJudgedStations for kNeighbourSpacings station spacings), its field on every processor,
// when it MayBeJudged: its criterion, its standard error and the field radius that gave it go
// into `figures`. `trusted` gives the pair's trusted estimates (PairValues::TrustedEstimates);
// it is called only for a pair judged. Fits PairByPairFigures's judge.
void JudgePair(const std::vector<PointRecord>& points, const JudgedStations& judged,
               PairFigures& figures,
               const std::function<std::vector<FieldEstimate>()>& trusted);

// The columns of a survey that its whole-survey figures take: x and y for the station spacing,
// nte and faa - pom for the Parasnis fit.
struct SurveyColumns {
  std::vector<double> x, y, nte, g;
};
SurveyColumns SurveyColumnsOf(const std::vector<PointRecord>& points);

// What the sweep says of the estimate that ended it: "radii I/O m: ", for an undefined point
// (FloatingPointError) "point P (line L): ", then the error's text. `undefinedPoint`, when given,
// tells whether it was one.
std::string SweepFailureText(const SweepFailure& failure, const std::vector<RadiusPair>& pairs,
                             const SweepSurvey& survey, bool* undefinedPoint = nullptr);

// The picture's data of a sweep of the survey `surveyName`, as --plot draws it.
SweepPlot MakeSweepPlot(const std::string& surveyName, const std::vector<PairFigures>& figures,
                        std::optional<std::size_t> suggested,
                        const std::optional<ParasnisFit>& parasnis);
