#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "density/density_field.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/field_columns.h"

// The density field of a run's results and the Bouguer anomalies it gives, for the companion's
// --field-radius. The field (density/density_field.h) comes from the trusted estimates of the run
// (results/trust_rule.h: the passed points whose se(d) is at most twice the median); every written
// point, passed or not, is a station of the field.

struct ResultFieldSettings {
  double radiusM = 0;       // the field's radius, positive and finite
  double outerRadiusM = 0;  // the run's outer radius, for the lopsided windows; 0 keeps them all
  // The reference density of bouguer_reference; without it, the weighted median of the trusted d
  // (the summary's), or their median where no estimate has an se(d).
  std::optional<double> referenceDensity;
  int threads = 0;  // 0 for one per usable processor (UsableCpuCount)
  bool (*stop)() = nullptr;  // FieldSettings::stop
};

struct ResultField {
  std::vector<FieldColumns> columns;  // one per result, in their order
  // The reference density used; absent when none was given and no estimate is trusted.
  std::optional<double> referenceDensity;
  bool referenceGiven = false;
  std::size_t trusted = 0;          // trusted estimates
  std::size_t lopsidedLeftOut = 0;  // of them, left out for a lopsided window
  std::size_t withValue = 0;        // stations with a field value
};

// The field weighs its estimates as the summary's weighted median does (WeightedMedian, results/
// result_statistics.h): every se below half the median se of `trusted` is raised to that, so that
// no estimate with a tiny se decides a station's value alone. Where half the se are 0 the floor
// is 0 and only those weigh.
void FloorFieldSe(std::vector<FieldEstimate>& trusted);

// `points` and `results` are parallel, in the order the run wrote them. Throws what
// ComputeDensityField throws.
ResultField ComputeResultField(const std::vector<PointRecord>& points,
                               const std::vector<DiskRingResult>& results,
                               const ResultFieldSettings& settings);
