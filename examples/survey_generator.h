#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// A synthetic gravity survey whose reduction density is known, for trying the density run and for
// measuring it. Points lie at random, evenly over a square of UTM-like coordinates in metres around
// (500000, 5400000), at a fixed number of points per square kilometre, so larger surveys cover
// larger areas. The terrain is a sum of smooth undulations (wavelengths of 2 to 40 km) with
// heights of some 150 to 1200 m. For each point:
//   nte = the Bouguer slab effect of the terrain per unit density, 0.04193 mGal per metre,
//   pom = a small smooth field (the known part of the regional field, a few tenths of a mGal),
//   faa = density * nte + regional trend + pom + measurement noise,
// so that the disk-and-ring quotient d of a run scatters around `density`.
// A square survey, or a traverse: stations along a straight north-south road, in road order, each
// at a random distance across the road.
enum class SurveyShape { kSquare, kTraverse };

struct SurveyPlan {
  std::int64_t points = 2000;
  std::uint64_t seed = 1;
  double density = 2.67;      // g/cm3
  double pointsPerKm2 = 2.2;  // a regional survey
  double noiseMGal = 0.05;    // standard deviation of the faa noise
  SurveyShape shape = SurveyShape::kSquare;
  double stationsPerKm = 100;  // of a traverse: stations per km of road (pointsPerKm2 is unused)
  double halfWidthM = 300;     // of a traverse: the farthest a station lies from the road
  // Two domains: `density` west of the north-south contact through the survey's centre, this east
  // of it (a station on the contact belongs to the east).
  std::optional<double> eastDensity;
};

// The true density at easting `x` (metres) of the survey.
double SurveyDensityAt(const SurveyPlan& plan, double x);

// The easting of the contact of a two-domain survey, in metres.
double SurveyContactX();

// Writes a heading line "x y point nte faa pom" and one line per point, LF line ends, numbers
// with '.' (the caller keeps the classic numeric locale). The same plan gives the same bytes.
// Returns false when a write fails.
bool WriteSurvey(const SurveyPlan& plan, std::FILE* out);

// The side of the survey's square in metres.
double SurveySideM(const SurveyPlan& plan);

// The west-east width and south-north height of the survey in metres, of either shape.
void SurveyExtentM(const SurveyPlan& plan, double& widthM, double& heightM);
