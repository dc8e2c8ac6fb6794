#include "density/result_field.h"

#include <cmath>

#include "density/density_field.h"
#include "results/result_statistics.h"
#include "results/trust_rule.h"

ResultField ComputeResultField(const std::vector<PointRecord>& points,
                               const std::vector<DiskRingResult>& results,
                               const ResultFieldSettings& settings) {
  std::vector<double> dOfPassed;
  std::vector<std::optional<double>> seOfPassed;
  std::vector<FieldStation> stations;
  stations.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    stations.push_back({points[i].x, points[i].y});
    if (!results[i].passed) continue;
    dOfPassed.push_back(results[i].d);
    seOfPassed.push_back(results[i].se_d);
  }
  const TrustRule rule = MakeTrustRule(seOfPassed);
  std::vector<FieldEstimate> trusted;
  std::vector<double> trustedSe;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (results[i].passed && rule.Trusts(results[i].se_d)) {
      trusted.push_back({points[i].x, points[i].y, results[i].d, results[i].se_d});
      if (results[i].se_d) trustedSe.push_back(*results[i].se_d);
    }
  }
  // The field weighs its estimates as the summary's weighted median does (WeightedMedian): an se
  // below half the median se of the trusted points counts as that much, so that no estimate with
  // a tiny se decides a station's value alone. Where half the se are 0, only those weigh.
  if (const std::optional<Quartiles> quartiles = ComputeQuartiles(trustedSe)) {
    const double floor = quartiles->median * kWeightCapSeFraction;
    for (FieldEstimate& estimate : trusted) {
      if (estimate.se && *estimate.se < floor) estimate.se = floor;
    }
  }

  ResultField out;
  out.trusted = trusted.size();
  out.referenceGiven = settings.referenceDensity.has_value();
  out.referenceDensity = settings.referenceDensity;
  if (!out.referenceDensity) {
    std::size_t leftOut = 0;
    if (const auto figures = ComputeDFigures(SelectTrusted(rule, dOfPassed, seOfPassed, leftOut))) {
      out.referenceDensity = figures->weightedMedian.value_or(figures->quartiles.median);
    }
  }

  FieldSettings fieldSettings;
  fieldSettings.radiusM = settings.radiusM;
  fieldSettings.windowRadiusM = settings.outerRadiusM;
  fieldSettings.threads = settings.threads;
  const DensityField field = ComputeDensityField(trusted, stations, fieldSettings);
  out.lopsidedLeftOut = field.lopsidedLeftOut;

  out.columns.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointRecord& p = points[i];
    const FieldValue& value = field.values[i];
    FieldColumns& columns = out.columns[i];
    columns.rho = value.rho;
    columns.rhoSe = value.se;
    columns.n = value.n;
    // An anomaly beyond the range of a double (from values near it) is left empty.
    const auto anomaly = [&](double density) -> std::optional<double> {
      const double a = BouguerAnomaly(p.faa, p.pom, p.nte, density);
      return std::isfinite(a) ? std::optional<double>(a) : std::nullopt;
    };
    if (out.referenceDensity) columns.bouguerReference = anomaly(*out.referenceDensity);
    if (value.rho) {
      columns.bouguerField = anomaly(*value.rho);
      ++out.withValue;
    }
  }
  return out;
}
