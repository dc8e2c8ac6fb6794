#include "density/result_field.h"

#include <cmath>
#include <future>
#include <utility>

#include "density/density_field.h"
#include "results/result_statistics.h"
#include "results/trust_rule.h"

void FloorFieldSe(std::vector<FieldEstimate>& trusted) {
  std::vector<double> standardErrors;
  for (const FieldEstimate& estimate : trusted) {
    if (estimate.se) standardErrors.push_back(*estimate.se);
  }
  const std::optional<Quartiles> quartiles = ComputeQuartiles(std::move(standardErrors));
  if (!quartiles) return;
  const double floor = quartiles->median * kWeightCapSeFraction;
  for (FieldEstimate& estimate : trusted) {
    if (estimate.se && *estimate.se < floor) estimate.se = floor;
  }
}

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
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (results[i].passed && rule.Trusts(results[i].se_d)) {
      trusted.push_back({points[i].x, points[i].y, results[i].d, results[i].se_d});
    }
  }
  FloorFieldSe(trusted);

  ResultField out;
  out.trusted = trusted.size();
  out.referenceGiven = settings.referenceDensity.has_value();
  out.referenceDensity = settings.referenceDensity;
  // The summary's figures of the trusted d give the reference density: on a thread of their own
  // while the field is made, which needs none of them.
  std::future<std::optional<double>> reference;
  if (!out.referenceDensity) {
    reference = std::async(std::launch::async, [&]() -> std::optional<double> {
      std::size_t leftOut = 0;
      const auto figures = ComputeDFigures(SelectTrusted(rule, dOfPassed, seOfPassed, leftOut));
      if (!figures) return std::nullopt;
      return figures->weightedMedian.value_or(figures->quartiles.median);
    });
  }

  FieldSettings fieldSettings;
  fieldSettings.radiusM = settings.radiusM;
  fieldSettings.windowRadiusM = settings.outerRadiusM;
  fieldSettings.threads = settings.threads;
  fieldSettings.stop = settings.stop;
  const DensityField field = ComputeDensityField(trusted, stations, fieldSettings);
  out.lopsidedLeftOut = field.lopsidedLeftOut;
  if (reference.valid()) out.referenceDensity = reference.get();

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
