#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "density/field_shrinkage.h"

// A density field: every station gets a local reduction density from the trusted estimates of d
// (results/trust_rule.h) of the stations within a radius of it.
//
// Estimates whose window is lopsided (FieldSettings) are left out first. The value at a station is
// the median of the trusted d within the radius, each weighted by
// 1/se(d)^2 (equal weights where no estimate has an se(d)), as results/result_statistics.h's
// WeightedMedian computes it. Measured against surveys of known density (docs/field.md), it
// recovers each side of a sharp contact as well as the weighted mean does away from it and moves
// across the contact within a fraction of the radius, where the mean spreads the step over the
// whole radius; a single wild estimate cannot move it. With FieldSettings::shrinkTo, each
// station's value is then shrunk toward the survey's reference density by how much the values
// demonstrably vary beyond their noise (density/field_shrinkage.h), and its standard error is the
// shrinkage's.
//
// Its standard error is 1.2533 (sqrt(pi/2), the median's loss of efficiency against the mean for
// normal errors) times the standard error of the weighted mean computed from the scatter of the
// estimates, sqrt(sum w^2 (d - mean)^2) / sum w, and at least that of a single estimate weighted
// alone, 1/sqrt(sum w). Both treat the estimates as independent; neighbouring estimates share most
// of their rows, so the figure is a lower bound, useful to compare stations, not a confidence
// interval.

// A trusted estimate of d at a station.
struct FieldEstimate {
  double x = 0;
  double y = 0;
  double d = 0;
  std::optional<double> se;  // absent when no estimate of the survey has one
};

// The field at one station. rho and se are absent and n is 0 where no trusted estimate lies
// within the radius.
struct FieldValue {
  std::optional<double> rho;
  std::optional<double> se;
  std::int32_t n = 0;  // the trusted estimates within the radius
  // With FieldSettings::rockRange: of them, those whose d lies outside the rock range.
  std::int32_t outside = 0;
  // The station took the reference density (FieldSettings::rockRange) because a share of its
  // estimates above FieldSettings::maxOutsideShare lies outside the rock range.
  bool nearOutside = false;
};

// How the estimates within the radius are combined; kWeightedMedian is the field's method, the
// others are kept for the benchmark that compares them (bench/field_bench.cpp).
enum class FieldMethod {
  kWeightedMedian,  // weighted by 1/se^2
  kWeightedMean,    // weighted by 1/se^2
  kKernelMedian,    // weighted by 1/se^2 times a Gaussian of the distance, sigma half the radius
  kKernelMean,
};

// The largest offset of a window's mean position from its station, as a fraction of the outer
// radius, for an estimate to be used (see FieldSettings); in a window of n stations at least
// sqrt(2/n), twice the offset that chance alone gives n evenly scattered stations. Half a disk has
// its centroid at 0.42 of the radius. Chosen by measurement (docs/field.md): 0.1 left the fewest
// stations off their true density on the synthetic surveys, 0.15, 0.2 and 0.3 more.
inline constexpr double kMaxWindowOffset = 0.1;

// The share of a station's trusted estimates within the radius whose d lies outside the rock range
// above which its field is the reference density (FieldSettings::rockRange). Chosen by
// measurement (docs/field.md): a window that straddles a contact between rock units gives d
// outside the range on both sides of it, so that at 5 % and 10 % stations along the contacts of
// the synthetic two-domain surveys took the reference and, at 5 %, cost them the field's accuracy
// away from the contact; at 20 % the two-domain surveys keep it, and over a dense body under high
// ground the summit keeps its gravity high.
inline constexpr double kMaxOutsideRockShare = 0.2;

// The densities rocks can have, in g/cm3, both bounds included.
struct RockRange {
  double low = 0;
  double high = 0;
  bool Holds(double density) const { return density >= low && density <= high; }
};

// A station at which the field is wanted.
struct FieldStation {
  double x = 0;
  double y = 0;
};

struct FieldSettings {
  double radiusM = 0;  // positive and finite
  FieldMethod method = FieldMethod::kWeightedMedian;
  // The run's outer radius: an estimate whose window is lopsided, the mean position of the
  // stations within this radius of it lying farther than maxWindowOffset times the radius from it,
  // is left out. A disk-and-ring estimate cancels the regional field only where the window
  // surrounds its station; near the edge of a survey, or of a gap in it, the window lies to one
  // side and d takes up the regional gradient, which the trust rule's se(d) does not show.
  // 0 keeps every estimate.
  double windowRadiusM = 0;
  double maxWindowOffset = kMaxWindowOffset;
  // The survey's reference density: each station's local value is shrunk toward it by how much
  // the local values demonstrably vary (density/field_shrinkage.h), with L = radiusM + the
  // window radius (or radiusM where that is 0). Nothing keeps the local values.
  std::optional<double> shrinkTo;
  // With shrinkTo: trusted d outside this range say that the anomaly there follows the relief
  // (a dense body under the high ground, a regional field not removed, terrain missing from nte),
  // so the estimates within the range beside them are the tail of the same effect, not rock. A
  // station whose field value lies within the range but more than maxOutsideShare of whose
  // estimates within the radius lie outside it takes the reference density, with the reference's
  // standard error (DensityField::referenceSe), and FieldValue::nearOutside. The shrinkage is
  // worked out before, from every station, as without the range; a value outside the range is
  // left as it is, for the caller to leave out.
  std::optional<RockRange> rockRange;
  double maxOutsideShare = kMaxOutsideRockShare;
  // The estimates are those of balanced windows already (BalancedEstimates): none is left out
  // again, and windowRadiusM only sets L.
  bool balanced = false;
  int threads = 0;  // 0 for one per usable processor (UsableCpuCount)
  // Asked by each thread between its chunks of stations; true ends the field with FieldStopped.
  bool (*stop)() = nullptr;
};

// The field was ended by FieldSettings::stop before it was complete.
class FieldStopped : public std::runtime_error {
 public:
  FieldStopped() : std::runtime_error("stopped while computing the density field") {}
};

struct DensityField {
  std::vector<FieldValue> values;   // one per station, in the stations' order
  std::size_t estimatesUsed = 0;    // trusted estimates the field was made from
  std::size_t lopsidedLeftOut = 0;  // trusted estimates left out for their lopsided window
  std::optional<ShrinkageFigures> shrinkage;  // with shrinkTo, where it could be worked out
  // With shrinkTo and rockRange: the stations that took the reference for their estimates
  // outside the rock range, and the reference's standard error they carry: that of the weighted
  // median of every estimate of the field (the estimates used, one per position), by the rule of
  // a station's local value (1.2533 times the weighted mean's from the scatter, at least
  // 1/sqrt(sum w); 0 where an estimate has se 0).
  std::size_t nearOutside = 0;
  std::optional<double> referenceSe;
};

// The field at every station of `stations`, from the estimates `trusted` within settings.radiusM
// (a station at distance exactly radiusM counts) by plain Euclidean distance. The estimates, and
// for the lopsided windows the stations, are found through the point index (store/point_index.h)
// built over them; estimates at the same (x, y) count once. Every coordinate must be finite, every
// se non-negative (an se of 0 outweighs every other: such estimates alone give the value, with se
// 0). Throws std::invalid_argument for a non-finite coordinate, std::system_error when a thread
// cannot start, std::bad_alloc.
DensityField ComputeDensityField(const std::vector<FieldEstimate>& trusted,
                                 const std::vector<FieldStation>& stations,
                                 const FieldSettings& settings);

// The estimates of `trusted` whose window is not lopsided (FieldSettings: the mean position of
// the distinct stations within windowRadiusM of an estimate at most maxOffset times that radius
// from it, or chance's sqrt(2/n)), in their order; `leftOut` counts the others. What
// ComputeDensityField keeps, for a caller that makes several fields of one set of estimates.
// `stop` as FieldSettings::stop: throws FieldStopped.
std::vector<FieldEstimate> BalancedEstimates(const std::vector<FieldEstimate>& trusted,
                                             const std::vector<FieldStation>& stations,
                                             double windowRadiusM, double maxOffset, int threads,
                                             std::size_t& leftOut, bool (*stop)() = nullptr);
