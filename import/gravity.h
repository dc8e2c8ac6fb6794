#pragma once

// The gravity reductions of a station: normal gravity, the free-air anomaly and the Bouguer slab
// of unit density. Gravity in mGal, heights in metres, latitudes in degrees.

// GRS80 normal gravity on the ellipsoid at geodetic latitude `latitudeDeg`, by Somigliana's
// closed formula γ = γe (1 + k sin²φ) / sqrt(1 − e² sin²φ) with the GRS80 constants
// γe = 978032.67715 mGal, k = 0.001931851353 and e² = 0.00669438002290.
double NormalGravityGrs80(double latitudeDeg);

// The free-air gradient, mGal per metre.
inline constexpr double kFreeAirGradient = 0.3086;

// faa = g − γ(φ) + 0.3086 · h for observed gravity `gravityMgal` at height `heightM` above sea
// level.
double FreeAirAnomaly(double gravityMgal, double latitudeDeg, double heightM);

// 2πG in mGal per metre per g/cm³: 2π · 6.674e-11 m³ kg⁻¹ s⁻² · 1000 kg/m³ (1 g/cm³), per metre of
// height, in m/s² of which 1 mGal is 1e-5; that is 2π · 6.674e-3, about 0.0419340.
double BouguerSlabPerMetre();

// The attraction of an infinite slab of thickness `heightM` and density 1 g/cm³: 2πG · h, mGal.
double BouguerSlab(double heightM);
