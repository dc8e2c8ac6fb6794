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
// At each judged station s the field of the pair gives rho_s (the reference density where the
// field has no value within the rock range), and the Bouguer anomaly b_s = faa - pom - rho_s nte.
// The station is compared with the mean of its neighbours (the other stations within
// kNeighbourSpacings station spacings, stations at its (x, y) left out): r_s = b_s - mean b, each
// neighbour with its own field density, and q_s = nte_s - mean nte. Where the field's density is
// right and smooth, r holds no trace of the relief; where it errs by e, r_s = e q_s plus noise,
// and where the field jumps between neighbours (a station left without a rock density among
// others), r takes the jump. Every station is judged on a survey of kCriterionFieldStations or
// fewer, else an even subset (every k-th station in file order) whose stations and neighbours
// number about that many, so that the fields of large radii stay affordable. The stations are gathered in squares of the field radius's side; in each, the
// least-squares slope of r on q is the field's mean error there, and its share of r, (sum r q)^2 /
// sum q^2, less what noise alone gives it (the variance of r about the fitted line), is the
// relief-correlated roughness of the square. The criterion is their sum over all squares divided
// by the stations, in mGal^2: 0 in expectation where the field is right everywhere, so it can
// come out a little below 0; the smaller, the better. Its standard error takes the squares as
// independent: sqrt(J) times the sample standard deviation of the J squares' parts, divided by
// the stations. Neighbours within 4 spacings rather than 2 see four times the relief difference
// q at the same noise, so that a field off by a tenth shows on a dense survey over smooth relief
// (docs/sweep.md has the evidence).
inline constexpr double kNeighbourSpacings = 4;
inline constexpr std::size_t kCriterionFieldStations = 60000;

// The field radii the sweep tries with a pair, as multiples of its outer radius: a field radius
// below the outer radius holds only estimates whose windows overlap, one above it smooths.
inline constexpr double kFieldRadiusFactors[] = {1, 2};

// The judged stations and their neighbours within a radius (the station itself and stations at
// its (x, y) left out); a station without a neighbour is not judged. The field is wanted at
// `fieldStations`: every station where all are judged (in their order, so that the field is the
// companion's), else the judged stations and their neighbours once each.
struct JudgedStations {
  std::vector<std::uint32_t> station;  // indices into the points
  std::vector<std::uint32_t> slot;     // each judged station's place in fieldStations
  std::vector<std::uint32_t> start;    // judged k's neighbours: neighbours[start[k] .. start[k+1])
  std::vector<std::uint32_t> neighbours;  // places in fieldStations
  std::vector<std::uint32_t> fieldStations;  // indices into the points
};
JudgedStations FindJudgedStations(const std::vector<PointRecord>& points, double radiusM);

struct PairCriterion {
  std::optional<double> value;  // mGal^2; nothing where no square could be fitted
  double se = 0;                // its standard error, mGal^2
  double fieldRadiusM = 0;      // the field radius that gave it
};

// The one-standard-error rule over settings in the order of preference, the simplest first: the
// first whose value lies within one standard error of the least value (value <= least + se of
// the least), so that of settings the criterion cannot tell apart the simplest is taken rather
// than whichever the noise puts lowest. Nothing where no setting has a value.
PairCriterion OneStandardErrorChoice(const std::vector<PairCriterion>& tried);

// The criterion of the field made from `trusted` (each se already floored as the companion's
// field floors it, density/result_field.h) with the run's outer radius `outerM`, shrunk toward
// `reference`, at each field radius of kFieldRadiusFactors, chosen among them by
// OneStandardErrorChoice with the largest field radius first, the smoothest field (the one
// nearest the reference, with the fewest local values of its own): its value, standard error
// and radius. Field values outside
// [rockLow, rockHigh] count as the reference, and so do those of stations near estimates outside
// it, as in the companion's field (FieldSettings::rockRange); those are neighbours as any but are
// not judged themselves: their field is the reference so that the anomaly that follows the
// relief there stays in the Bouguer anomaly, which the criterion would count as the field's error.
// Nothing for a reference outside [rockLow, rockHigh]: the field would be no rock's density
// wherever it is the reference.
PairCriterion EvaluatePairCriterion(const std::vector<PointRecord>& points,
                                    const JudgedStations& judged,
                                    const std::vector<FieldEstimate>& trusted, double reference,
                                    double outerM, double rockLow, double rockHigh);
