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
  // The densities rocks can have: a field value outside [rockLow, rockHigh] is written as no
  // density (FieldNote::kOutsideRockRange); with the shrinkage, a station more than
  // kMaxOutsideRockShare of whose estimates lie outside it takes the reference density
  // (FieldNote::kNearOutsideRockRange, FieldSettings::rockRange).
  double rockLow = kRockDensityLow;
  double rockHigh = kRockDensityHigh;
  bool shrink = true;  // the field shrunk toward the reference (density/field_shrinkage.h)
  int threads = 0;     // 0 for one per usable processor (UsableCpuCount)
  bool (*stop)() = nullptr;  // FieldSettings::stop
};

struct ResultField {
  // One per result, in their order: filled by ComputeResultField; the lean form leaves it empty
  // and keeps `values`, from which FieldColumnsAt makes each row's columns.
  std::vector<FieldColumns> columns;
  std::vector<FieldValue> values;  // the lean form's field at each station, before the rock range
  std::size_t stations = 0;        // the stations of the field, one per result
  // The reference density used; absent when none was given and no estimate is trusted.
  std::optional<double> referenceDensity;
  bool referenceGiven = false;
  std::size_t trusted = 0;          // trusted estimates
  std::size_t lopsidedLeftOut = 0;  // of them, left out for a lopsided window
  std::size_t withValue = 0;        // stations with a field value
  std::size_t nearOutsideRockRange = 0;  // of them, the reference for estimates outside the range
  std::size_t noTrustedEstimate = 0;  // stations without a trusted estimate within the radius
  std::size_t outsideRockRange = 0;   // stations whose field value lies outside the rock range
  double rockLow = kRockDensityLow;
  double rockHigh = kRockDensityHigh;
  std::optional<ShrinkageFigures> shrinkage;  // how much the field varies, where worked out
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

// The same field from what a run keeps of its lines anyway, without the lines: the x and y of
// every line written, which of them passed (`passed`, one per line) and d and se(d) of the passed
// ones in their order. `values` is filled and `columns` left empty; the counts are those of
// ComputeResultField. Throws what ComputeDensityField throws.
ResultField ComputeLeanResultField(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<bool>& passed,
                                   const std::vector<double>& dOfPassed,
                                   const std::vector<std::optional<double>>& seOfPassed,
                                   const ResultFieldSettings& settings);

// The CSV's field columns of line `i` (the point `point`) of a lean field: the rock range, the
// note and the two anomalies, as ComputeResultField fills them.
FieldColumns FieldColumnsAt(const ResultField& field, std::size_t i, const PointRecord& point);
