/*
 * Reads the density field's two option texts into numbers and stops at the first problem. The
 * radius comes first, because a reference density is accepted only once a radius has been.
 */
#include "cli/field_settings.h"

#include <cmath>

#include "points/parse_locale_number.h"

std::optional<std::string> CheckFieldSettings(const CliOptions& options, char decimalSeparator,
                                              CliFieldSettings& settings) {
  // A bad density returns with the radius already stored, so the settings count only when no
  // problem is returned.
  settings = {};
  if (options.fieldRadius) {
    const std::optional<double> radius = ParseLocaleNumber(*options.fieldRadius, decimalSeparator);
    if (!radius || !std::isfinite(*radius) || !(*radius > 0)) {
      return "--field-radius takes a distance in metres above 0, not '" + *options.fieldRadius +
             "'";
    }
    settings.radiusM = radius;
  }
  if (options.referenceDensity) {
    const std::optional<double> density =
        ParseLocaleNumber(*options.referenceDensity, decimalSeparator);
    // Unlike the radius, zero and negative values pass here.
    if (!density || !std::isfinite(*density)) {
      return "--reference-density takes a density in g/cm3, not '" + *options.referenceDensity +
             "'";
    }
    if (!settings.radiusM)
      return "--reference-density is the Bouguer anomaly's and needs --field-radius";
    settings.referenceDensity = density;
  }
  return std::nullopt;
}
