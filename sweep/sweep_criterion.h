#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "density/density_field.h"
#include "points/point_record.h"

// The criterion by which the sweep suggests its radii, which assumes no single density for the
// survey: how much relief-correlated, short-wavelength roughness the density field made with a
// pair's estimates leaves in the Bouguer anomaly, by cross-validation over stations.
//
// At each judged station s (every station, or an even subset of kCriterionStations of a larger
// survey: every k-th in file order) the field of the pair gives rho_s (the reference density
// where the field has no value within the rock range). The station is compared with the mean of
// its neighbours (the other stations within kNeighbourSpacings station spacings; it is left out of
// its own mean), with the density of s, which the field holds over a radius far above the
// neighbours' distance: r_s = (g_s - mean g) - rho_s (nte_s - mean nte), g = faa - pom, the
// short-wavelength part of the Bouguer anomaly at s, and q_s = nte_s - mean nte. Where the
// field's density is right, r holds no trace of the relief; where it errs by e, r_s = e q_s plus
// noise. The stations are gathered in squares of the field radius's side; in each, the
// least-squares slope of r on q is the field's mean error there, and its share of r, (sum r q)^2 /
// sum q^2, less what noise alone gives it (the variance of r about the fitted line), is the
// relief-correlated roughness of the square. The criterion is their sum over all squares divided
// by the stations, in mGal^2: 0 in expectation where the field is right everywhere, so it can
// come out a little below 0; the smaller, the better.
inline constexpr double kNeighbourSpacings = 2;
inline constexpr std::size_t kCriterionStations = 20000;

// The field radii the sweep tries with a pair, as multiples of its outer radius: a field radius
// below the outer radius holds only estimates whose windows overlap, one above it smooths.
inline constexpr double kFieldRadiusFactors[] = {1, 2};

// The judged stations and, for each, the mean g and nte of its neighbours within a radius (the
// station itself and stations at its (x, y) left out); a station without a neighbour is not
// judged.
struct JudgedStations {
  std::vector<std::uint32_t> station;  // indices into the points
  std::vector<double> meanG;
  std::vector<double> meanNte;
};
JudgedStations FindJudgedStations(const std::vector<PointRecord>& points, double radiusM);

struct PairCriterion {
  std::optional<double> value;  // mGal^2; nothing where no square could be fitted
  double fieldRadiusM = 0;      // the field radius that gave it
};

// The criterion of the field made from `trusted` (each se already floored as the companion's
// field floors it, density/result_field.h) with the run's outer radius `outerM`, shrunk toward
// `reference`, at each field radius of kFieldRadiusFactors: the least, and its radius. Field
// values outside [rockLow, rockHigh] count as the reference.
PairCriterion EvaluatePairCriterion(const std::vector<PointRecord>& points,
                                    const JudgedStations& judged,
                                    const std::vector<FieldEstimate>& trusted, double reference,
                                    double outerM, double rockLow, double rockHigh);
