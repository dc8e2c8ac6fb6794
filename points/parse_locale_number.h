#pragma once

#include <optional>
#include <string_view>

// Converts a number written with `decimalSeparator` as its only decimal mark: spaces around it,
// an optional sign, digits with at most one separator, an optional exponent (E or e, optional sign,
// digits read while the exponent stays below 500, so that one of 5000 or more is refused). This is
// the point file's lenient rule, and it takes more than a number as written: the mantissa may be
// the separator alone, which is 0 ("." is 0, "-." is -0, ".e5" is 0), and an exponent mark
// without digits is the exponent 0 ("1e" and "1e-" are 1). The result is correctly rounded; a
// value too large for a double is no value, one too small becomes zero or a subnormal. Returns
// nothing for any other text (no digits and no separator, thousands separators, hexadecimal,
// INF or NAN). Tables from elsewhere are read by tables/strict_number.h instead.
std::optional<double> ParseLocaleNumber(std::string_view text, char decimalSeparator);

// As ParseLocaleNumber, for callers that let the failure travel on: throws ConversionError
// "'<text>' is not a valid floating point value".
double ParseLocaleNumberOrThrow(std::string_view text, char decimalSeparator);
