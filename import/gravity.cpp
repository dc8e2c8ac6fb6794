/*
 * Computes normal gravity, the free-air anomaly built on it, and the attraction of a Bouguer slab,
 * from closed formulas without any state.
 */
#include "import/gravity.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kEquatorialGravityMgal = 978032.67715;
constexpr double kSomiglianaK = 0.001931851353;
constexpr double kFirstEccentricitySquared = 0.00669438002290;

// The gravitational constant in m³ kg⁻¹ s⁻² (CODATA 2018: 6.67430e-11, here to four digits).
constexpr double kGravitationalConstant = 6.674e-11;
constexpr double kKgPerCubicMetrePerGramPerCm3 = 1000.0;
constexpr double kMgalPerMetrePerSecondSquared = 1e5;

}  // namespace

// Only the squared sine enters, so north and south give the same value: 978032.67715 at the
// equator, about 983218.6 at the poles.
double NormalGravityGrs80(double latitudeDeg) {
  const double sinPhi = std::sin(latitudeDeg * std::numbers::pi / 180.0);
  const double sin2 = sinPhi * sinPhi;
  return kEquatorialGravityMgal * (1.0 + kSomiglianaK * sin2) /
         std::sqrt(1.0 - kFirstEccentricitySquared * sin2);
}

double FreeAirAnomaly(double gravityMgal, double latitudeDeg, double heightM) {
  // A height of 1000 m adds 308.6 mGal.
  return gravityMgal - NormalGravityGrs80(latitudeDeg) + kFreeAirGradient * heightM;
}

double BouguerSlabPerMetre() {
  return 2.0 * std::numbers::pi * kGravitationalConstant * kKgPerCubicMetrePerGramPerCm3 *
         kMgalPerMetrePerSecondSquared;
}

// Linear in height: 100 m gives about 4.1934 mGal.
double BouguerSlab(double heightM) { return BouguerSlabPerMetre() * heightM; }
