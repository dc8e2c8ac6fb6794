#pragma once

#include <optional>
#include <string>

#include "cli/cli_options.h"

// The density field's options of the companion, checked once the command line is read: the
// numbers are written with the run's decimal separator, like the radii.
struct CliFieldSettings {
  std::optional<double> radiusM;           // --field-radius; absent for no field
  std::optional<double> referenceDensity;  // --reference-density
};

// The settings of `options`, or the problem with them as the text of bad usage, naming the option
// and its value: a field radius that is not a number above 0 (finite), a reference density that is
// not a finite number, or a reference density without a field radius. A value that would be taken
// with the other decimal mark says which separator the run reads: "... not '5000.5' (the decimal
// separator here is ',')".
std::optional<std::string> CheckFieldSettings(const CliOptions& options, char decimalSeparator,
                                              CliFieldSettings& settings);
