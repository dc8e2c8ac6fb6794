#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "density/density_field.h"
#include "points/point_record.h"

// The criterion by which the sweep suggests its radii, which assumes no single density for the
// survey: how much relief-correlated, short-wavelength roughness the density field made with a
// pair's estimates leaves in the Bouguer anomaly, by cross-validation over stations.
//
// At every station s the field of the pair gives rho_s (the reference density where the field
// has no value within the rock range), and the Bouguer anomaly b_s = faa - pom - rho_s nte. Each
// station is compared with the mean of its neighbours (the other stations within kNeighbourSpacings
// station spacings; it is left out of its own mean): r_s = b_s - mean b, q_s = nte_s - mean nte.
// Where the field's density is right, r holds no trace of the relief; where it errs by e, r_s =
// e q_s plus noise. The stations are gathered in squares of the field radius's side; in each, the
// least-squares slope of r on q is the field's mean error there, and its share of r, (sum r q)^2 /
// sum q^2, less what noise alone gives it (the variance of r about the fitted line), is the
// relief-correlated roughness of the square. The criterion is their sum over all squares divided
// by the stations, in mGal^2: 0 in expectation where the field is right everywhere, so it can
// come out a little below 0; the smaller, the better.
inline constexpr double kNeighbourSpacings = 2;

// The field radii the sweep tries with a pair, as multiples of its outer radius: a field radius
// below the outer radius holds only estimates whose windows overlap, one above it smooths.
inline constexpr double kFieldRadiusFactors[] = {1, 2};

// The neighbours of every station within a radius, each list without the station itself and
// without stations at its (x, y).
struct StationNeighbours {
  std::vector<std::uint32_t> start;  // station i's neighbours are list[start[i] .. start[i + 1])
  std::vector<std::uint32_t> list;
};
StationNeighbours FindStationNeighbours(const std::vector<PointRecord>& points, double radiusM);

struct PairCriterion {
  std::optional<double> value;  // mGal^2; nothing where no square could be fitted
  double fieldRadiusM = 0;      // the field radius that gave it
};

// The criterion of the field made from `trusted` (each se already floored as the companion's
// field floors it, density/result_field.h) with the run's outer radius `outerM`, shrunk toward
// `reference`, at each field radius of kFieldRadiusFactors: the least, and its radius. Field
// values outside [rockLow, rockHigh] count as the reference.
PairCriterion EvaluatePairCriterion(const std::vector<PointRecord>& points,
                                    const StationNeighbours& neighbours,
                                    const std::vector<FieldEstimate>& trusted, double reference,
                                    double outerM, double rockLow, double rockHigh);
