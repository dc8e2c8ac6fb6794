#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The density field's columns of a row of the companion's CSV (named in results/result_format.h):
// the station's local density, its standard error and the count of trusted estimates it comes
// from, the Bouguer anomaly with the survey's reference density and with the local density, and
// a note saying why the local density is empty or is the reference. Each value is absent where its field is empty;
// an anomaly beyond the range of a double is too.

// The densities that rocks near the surface can have, in g/cm3: from dry porous sediment to the
// densest common crystalline rocks. A field value beyond them is no reduction density; it says
// that the anomaly itself follows the relief (a dense body under the high ground, a regional
// field not removed, terrain missing from nte).
inline constexpr double kRockDensityLow = 1.5;
inline constexpr double kRockDensityHigh = 3.4;

// Why a station has no field value, or why its value is the reference density (field_note); kNone
// where it has a value of its own.
enum class FieldNote : std::uint8_t {
  kNone,
  kNoTrustedEstimate,  // no trusted estimate within the radius
  kOutsideRockRange,   // the field's value lies outside the rock range
  // The value is the reference density: too many of the trusted estimates within the radius lie
  // outside the rock range (density/density_field.h, FieldSettings::rockRange).
  kNearOutsideRockRange,
};

// The note's text in the CSV: "", "no trusted estimate", "outside rock range", "near values
// outside rock range".
constexpr std::string_view FieldNoteText(FieldNote note) {
  switch (note) {
    case FieldNote::kNoTrustedEstimate:
      return "no trusted estimate";
    case FieldNote::kOutsideRockRange:
      return "outside rock range";
    case FieldNote::kNearOutsideRockRange:
      return "near values outside rock range";
    case FieldNote::kNone:
      break;
  }
  return "";
}

struct FieldColumns {
  // g/cm3; absent where no trusted estimate lies within the radius or the value lies outside the
  // rock range (note says which)
  std::optional<double> rho;
  std::optional<double> rhoSe;  // absent exactly where rho is
  std::int32_t n = 0;           // the trusted estimates within the radius; 0 where there are none
  std::optional<double> bouguerReference;  // mGal; absent when there is no reference density
  std::optional<double> bouguerField;      // mGal; absent where rho is
  // kNone or kNearOutsideRockRange exactly where rho is present
  FieldNote note = FieldNote::kNone;
};

// The Bouguer anomaly in mGal at a station with these values for a reduction density of
// `density` g/cm3: faa - pom - density * nte, nte being the station's Bouguer effect per unit
// density.
inline double BouguerAnomaly(double faa, double pom, double nte, double density) {
  return faa - pom - density * nte;
}
