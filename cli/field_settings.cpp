/*
 * Turns the texts of --field-radius and --reference-density into numbers for the run, or into the
 * usage message for the first one refused. Each text is parsed with the run's decimal separator
 * and tested against its range; SeparatorNote reuses the same range test to decide whether a
 * refused text deserves a hint about the separator.
 */
#include "cli/field_settings.h"

#include <cmath>
#include <functional>

#include "options/option_ranges.h"
#include "points/parse_locale_number.h"

namespace {

// " (the decimal separator here is ',')" when `value`, refused under `decimalSeparator`, would be
// taken under the other one: a number written with the other decimal mark. Empty otherwise.
std::string SeparatorNote(const std::string& value, char decimalSeparator,
                          const std::function<bool(double)>& takes) {
  // With ',' as the run's separator, a radius '5000.5' is tried again with '.' and earns the note
  // if its range test takes 5000.5; '-5.5' parses too but gets none.
  const char other = decimalSeparator == ',' ? '.' : ',';
  const std::optional<double> number = ParseLocaleNumber(value, other);
  if (!number || !takes(*number)) return {};
  return std::string(" (the decimal separator here is '") + decimalSeparator + "')";
}

bool IsFieldRadius(double radius) {
  return std::isfinite(radius) && radius > 0 && radius <= kMaxRadiusM;
}

bool IsReferenceDensity(double density) {
  return std::isfinite(density) && density >= kRockDensityMin && density <= kRockDensityMax;
}

}  // namespace

std::optional<std::string> CheckFieldSettings(const CliOptions& options, char decimalSeparator,
                                              CliFieldSettings& settings) {
  // After a refused density the accepted radius is still in here, so the settings count only when
  // nothing is returned.
  settings = {};
  if (options.fieldRadius) {
    const std::optional<double> radius = ParseLocaleNumber(*options.fieldRadius, decimalSeparator);
    if (!radius || !IsFieldRadius(*radius)) {
      return "--field-radius takes a distance in metres above 0 and at most " +
             std::string(kMaxRadiusText) + ", not '" + *options.fieldRadius + "'" +
             SeparatorNote(*options.fieldRadius, decimalSeparator, IsFieldRadius);
    }
    settings.radiusM = radius;
  }
  if (options.referenceDensity) {
    const std::optional<double> density =
        ParseLocaleNumber(*options.referenceDensity, decimalSeparator);
    if (!density || !IsReferenceDensity(*density)) {
      return "--reference-density takes a density of rock in g/cm3, " +
             std::string(kRockDensityRangeText) + ", not '" + *options.referenceDensity + "'" +
             SeparatorNote(*options.referenceDensity, decimalSeparator, IsReferenceDensity);
    }
    // Comes after the range test, so a malformed density is reported as such even when the radius
    // is missing too.
    if (!settings.radiusM)
      return "--reference-density is the Bouguer anomaly's and needs --field-radius";
    settings.referenceDensity = density;
  }
  return std::nullopt;
}
