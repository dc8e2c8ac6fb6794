#pragma once

#include <cstdint>
#include <optional>

// The density field's columns of a row of the companion's CSV (named in results/result_format.h):
// the station's local density, its standard error and the count of trusted estimates it comes
// from, and the Bouguer anomaly with the survey's reference density and with the local density.
// Each value is absent where its field is empty; an anomaly beyond the range of a double is too.
struct FieldColumns {
  std::optional<double> rho;    // g/cm3; absent where no trusted estimate lies within the radius
  std::optional<double> rhoSe;  // absent exactly where rho is
  std::int32_t n = 0;           // 0 exactly where rho is absent
  std::optional<double> bouguerReference;  // mGal; absent when there is no reference density
  std::optional<double> bouguerField;      // mGal; absent where rho is
};

// The Bouguer anomaly in mGal at a station with these values for a reduction density of
// `density` g/cm3: faa - pom - density * nte, nte being the station's Bouguer effect per unit
// density.
inline double BouguerAnomaly(double faa, double pom, double nte, double density) {
  return faa - pom - density * nte;
}
