/*
 * Turns the passed estimates of a run into a density for each station and then into output
 * columns. ComputeLeanResultField picks the trusted estimates, settles the reference density,
 * computes the field and counts the outcomes. FieldColumnsAt applies the rock range to one stored
 * value and adds the anomalies. ComputeResultField splits full records into the parallel vectors
 * the lean form takes, then fills the columns from its result.
 */
#include "density/result_field.h"

#include <cmath>
#include <utility>

#include "density/density_field.h"
#include "results/result_statistics.h"
#include "results/trust_rule.h"

void FloorFieldSe(std::vector<FieldEstimate>& trusted) {
  std::vector<double> standardErrors;
  for (const FieldEstimate& estimate : trusted) {
    if (estimate.se) standardErrors.push_back(*estimate.se);
  }
  // With se 1, 4 and 6 the median is 4 and the floor 2, so the 1 becomes 2 and the others stay. An
  // estimate without an se is not counted here and gets none below.
  const std::optional<Quartiles> quartiles = ComputeQuartiles(std::move(standardErrors));
  if (!quartiles) return;
  const double floor = quartiles->median * kWeightCapSeFraction;
  for (FieldEstimate& estimate : trusted) {
    if (estimate.se && *estimate.se < floor) estimate.se = floor;
  }
}

namespace {

// The field's columns of a station from its field value: the rock range and the note, then the
// anomalies (one beyond the range of a double, from values near it, is left empty).
FieldColumns ColumnsOf(const FieldValue& value, const PointRecord& p,
                       const std::optional<double>& reference, double rockLow, double rockHigh) {
  FieldColumns columns;
  columns.n = value.n;
  if (!value.rho) {
    columns.note = FieldNote::kNoTrustedEstimate;
  } else if (!(*value.rho >= rockLow && *value.rho <= rockHigh)) {
    // No rock has this density: no reduction density is written.
    columns.note = FieldNote::kOutsideRockRange;
  } else {
    columns.rho = value.rho;
    columns.rhoSe = value.se;
    if (value.nearOutside) columns.note = FieldNote::kNearOutsideRockRange;
  }
  const auto anomaly = [&](double density) -> std::optional<double> {
    const double a = BouguerAnomaly(p.faa, p.pom, p.nte, density);
    return std::isfinite(a) ? std::optional<double>(a) : std::nullopt;
  };
  // The reference anomaly does not depend on the field value, so a station with a note and no
  // density can still have it.
  if (reference) columns.bouguerReference = anomaly(*reference);
  // Tests columns.rho, not value.rho: a density outside the rock range was not copied and must
  // give no anomaly.
  if (columns.rho) columns.bouguerField = anomaly(*columns.rho);
  return columns;
}

}  // namespace

ResultField ComputeLeanResultField(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<bool>& passed,
                                   const std::vector<double>& dOfPassed,
                                   const std::vector<std::optional<double>>& seOfPassed,
                                   const ResultFieldSettings& settings) {
  // One rule, made from the se of all passed points, selects the estimates both for the reference
  // density and for the field.
  const TrustRule rule = MakeTrustRule(seOfPassed);
  ResultField out;
  out.stations = x.size();
  out.referenceGiven = settings.referenceDensity.has_value();
  out.referenceDensity = settings.referenceDensity;
  // The summary's figures of the trusted d give the reference density, toward which the field
  // is shrunk.
  if (!out.referenceDensity) {
    std::size_t leftOut = 0;
    if (const auto figures = ComputeDFigures(SelectTrusted(rule, dOfPassed, seOfPassed, leftOut))) {
      out.referenceDensity = figures->weightedMedian.value_or(figures->quartiles.median);
    }
  }
  out.rockLow = settings.rockLow;
  out.rockHigh = settings.rockHigh;

  DensityField field;
  {
    std::vector<FieldEstimate> trusted;
    std::vector<FieldStation> stations;
    stations.reserve(x.size());
    // k counts passed points, i all points. With passed = {true, false, true}, i = 2 reads
    // dOfPassed[1]. k must advance for an untrusted estimate too, or later stations would get the
    // wrong d and se.
    std::size_t k = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Added before the test of passed, so field.values keeps one entry per input point, in the
      // same order.
      stations.push_back({x[i], y[i]});
      if (!passed[i]) continue;
      if (rule.Trusts(seOfPassed[k])) trusted.push_back({x[i], y[i], dOfPassed[k], seOfPassed[k]});
      ++k;
    }
    // Runs after the selection, so that trust is judged on the se as given and the median is that
    // of the trusted estimates alone.
    FloorFieldSe(trusted);
    out.trusted = trusted.size();
    FieldSettings fieldSettings;
    fieldSettings.radiusM = settings.radiusM;
    fieldSettings.windowRadiusM = settings.outerRadiusM;
    fieldSettings.threads = settings.threads;
    fieldSettings.stop = settings.stop;
    if (settings.shrink) {
      // Can still be empty here, when no reference was given and no figures came from the trusted
      // d.
      fieldSettings.shrinkTo = out.referenceDensity;
      fieldSettings.rockRange = RockRange{settings.rockLow, settings.rockHigh};
    }
    field = ComputeDensityField(trusted, stations, fieldSettings);
  }
  out.lopsidedLeftOut = field.lopsidedLeftOut;
  out.shrinkage = field.shrinkage;
  // Each station falls into exactly one of three counts: no estimate, outside the range, or with a
  // value. Those near outside are a part of the last. The tests match those of ColumnsOf, so the
  // counts agree with the notes written; a NaN fails the negated range test and counts as outside.
  for (const FieldValue& value : field.values) {
    if (!value.rho) {
      ++out.noTrustedEstimate;
    } else if (!(*value.rho >= settings.rockLow && *value.rho <= settings.rockHigh)) {
      ++out.outsideRockRange;
    } else {
      ++out.withValue;
      if (value.nearOutside) ++out.nearOutsideRockRange;
    }
  }
  // Moved only now, as the loop above still reads the values.
  out.values = std::move(field.values);
  return out;
}

// i must be below field.values.size(), and point must be the record that station i was made from;
// neither is checked.
FieldColumns FieldColumnsAt(const ResultField& field, std::size_t i, const PointRecord& point) {
  return ColumnsOf(field.values[i], point, field.referenceDensity, field.rockLow, field.rockHigh);
}

ResultField ComputeResultField(const std::vector<PointRecord>& points,
                               const std::vector<DiskRingResult>& results,
                               const ResultFieldSettings& settings) {
  std::vector<double> x, y, dOfPassed;
  std::vector<bool> passed;
  std::vector<std::optional<double>> seOfPassed;
  // Indexes results by the points' count, so results must be at least as long.
  for (std::size_t i = 0; i < points.size(); ++i) {
    x.push_back(points[i].x);
    y.push_back(points[i].y);
    passed.push_back(results[i].passed);
    if (!results[i].passed) continue;
    dOfPassed.push_back(results[i].d);
    seOfPassed.push_back(results[i].se_d);
  }
  ResultField out = ComputeLeanResultField(x, y, passed, dOfPassed, seOfPassed, settings);
  out.columns.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Reads the values, reference and rock range already stored in out, so the lean computation
    // has to come first.
    out.columns.push_back(FieldColumnsAt(out, i, points[i]));
  }
  return out;
}
