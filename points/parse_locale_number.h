#pragma once

#include <optional>
#include <string_view>

// Converts a number written with `decimalSeparator` as its only decimal mark: spaces around it,
// an optional sign, digits with at most one separator, an optional exponent (E or e, optional sign,
// digits read while the exponent stays below 500). The result is correctly rounded; a value too
// large for a double is no value, one too small becomes zero or a subnormal. Returns nothing for
// any other text (no thousands separators, no hexadecimal, no INF or NAN).
std::optional<double> ParseLocaleNumber(std::string_view text, char decimalSeparator);

// As ParseLocaleNumber, for callers that let the failure travel on: throws ConversionError
// "'<text>' is not a valid floating point value".
double ParseLocaleNumberOrThrow(std::string_view text, char decimalSeparator);
