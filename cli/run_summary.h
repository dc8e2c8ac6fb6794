#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/parasnis.h"
#include "density/result_field.h"
#include "results/field_columns.h"
#include "results/trust_rule.h"

// What a run of the companion did, as one line without its line end, for example
// "2000 points written to out.dat, 1768 passed their minimum; d: median 2.675, quartiles 2.645 and
// 2.720, MAD 0.037, weighted median 2.676 (from 1260 points with se(d) at most 0.096, 2 x its
// median); se(d): median 0.048". The figures of d come from the trusted points
// (results/trust_rule.h): the median, the quartiles, the median absolute deviation and, where
// se(d) is known, the median weighted by 1/se(d)^2. `dOfPassed` holds d of every point that passed
// its minimum, `seOfPassed` their standard errors in the same order (absent where a point has
// none), or nothing at all. Points written as undefined (--undefined skip) add ", 3 undefined"
// after the count of passed points; trusted d outside the rock range add RockRangeText after the
// figures of d.
//
// `survey`, when given, adds what the survey as a whole says, after the figures of d: the Parasnis
// density ("; Parasnis, whole survey: 2.771 (95 % interval ...) from 2000 points", where a fit
// exists), the station spacing ("; station spacing 1043 m", the median distance to the nearest
// station, where two distinct stations exist) and, when fewer than half of the points written
// passed their minimum, "; fewer than half of the points passed their minimum: tovrel-density-sweep
// shows how many pass and what d is at other radii".
struct SurveySummary {
  std::optional<ParasnisFit> parasnis;
  std::optional<double> spacingM;
};
std::string SummaryLine(const std::string& resultFile, std::int64_t pointsWritten,
                        const std::vector<double>& dOfPassed, bool stopped,
                        const std::vector<std::optional<double>>& seOfPassed = {},
                        std::int64_t undefinedPoints = 0, const SurveySummary* survey = nullptr,
                        double rockLow = kRockDensityLow, double rockHigh = kRockDensityHigh);

// The share of trusted d outside the rock range at and above which the summary says plainly that
// the local densities are unreliable. 5 % is what a normal scatter of 0.37 g/cm3 about 2.67 puts
// beyond 3.4 and below 1.5; the synthetic surveys of docs/field.md have none there, the southern
// African survey at 20/100 km about half.
inline constexpr double kUnreliableOutsideShare = 0.05;

// The summary's part on the trusted d outside [rockLow, rockHigh], beginning with "; ": their
// count and share ("; 12 of the trusted d (0.6 %) outside the rock range 1.5 to 3.4 g/cm3"), and
// from kUnreliableOutsideShare on that the local densities are unreliable and why. Empty when
// every trusted d lies within.
std::string RockRangeText(const std::vector<double>& trustedD, double rockLow, double rockHigh);

// The part of the summary line that `survey` adds (empty when it adds nothing), beginning with
// "; ": SummaryLine with a survey is SummaryLine without one followed by this, `passed` the count
// of dOfPassed.
std::string SurveyText(const SurveySummary& survey, std::int64_t pointsWritten,
                       std::size_t passed);

// The density field's part of the summary line, beginning with "; ", for example "; density
// field within 5000 m: 19968 of 20000 stations have a value, from 10291 of 13281 trusted
// estimates (2990 left out for a lopsided window); Bouguer reference density 2.444 (weighted
// median of the trusted d)". Without any trusted estimate it says why there is no field.
std::string FieldSummary(const ResultField& field, double radiusM);
