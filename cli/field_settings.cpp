#include "cli/field_settings.h"

#include <cmath>

#include "options/option_ranges.h"
#include "points/parse_locale_number.h"

std::optional<std::string> CheckFieldSettings(const CliOptions& options, char decimalSeparator,
                                              CliFieldSettings& settings) {
  settings = {};
  if (options.fieldRadius) {
    const std::optional<double> radius = ParseLocaleNumber(*options.fieldRadius, decimalSeparator);
    if (!radius || !std::isfinite(*radius) || !(*radius > 0) || *radius > kMaxRadiusM) {
      return "--field-radius takes a distance in metres above 0 and at most " +
             std::string(kMaxRadiusText) + ", not '" + *options.fieldRadius + "'";
    }
    settings.radiusM = radius;
  }
  if (options.referenceDensity) {
    const std::optional<double> density =
        ParseLocaleNumber(*options.referenceDensity, decimalSeparator);
    if (!density || !std::isfinite(*density) || *density < kRockDensityMin ||
        *density > kRockDensityMax) {
      return "--reference-density takes a density of rock in g/cm3, " +
             std::string(kRockDensityRangeText) + ", not '" + *options.referenceDensity + "'";
    }
    if (!settings.radiusM)
      return "--reference-density is the Bouguer anomaly's and needs --field-radius";
    settings.referenceDensity = density;
  }
  return std::nullopt;
}
