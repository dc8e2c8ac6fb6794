#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers in tables from elsewhere (station tables, station maps), read strictly: a value is a
// number only when it is written as one. The point file keeps its own, lenient rule
// (points/parse_locale_number.h); this one refuses what that one reads as 0 or 1.

// A decimal number: an optional sign ('+' or '-'), then digits with at most one
// `decimalSeparator` among them and at least one digit ("5", "5.", ".5", "-0.25"), then
// optionally an exponent mark (E or e), an optional sign and at least one digit. The whole text
// must be the number: no blanks, no thousands separators, no hexadecimal, no INF or NAN, no
// second sign. Returns nothing for any other text ("", ".", "-.", "1e", "1e-", "+-5", "1.5.2")
// and for a value too large for a double; the value of a number it takes is the one
// ParseLocaleNumber gives the same text (correctly rounded; one too small becomes zero or a
// subnormal; an exponent of 5000 or more in magnitude is refused, as there).
std::optional<double> ParseStrictNumber(std::string_view text, char decimalSeparator);

// The largest magnitude of a strict integer: every integer up to 2^53 is a double of its own, so
// a point number read here stays the same number in the point file and in the run.
inline constexpr std::int64_t kLargestStrictInteger = std::int64_t{1} << 53;

// A whole number: an optional sign ('+' or '-') and decimal digits, the whole text, magnitude at
// most kLargestStrictInteger. Returns nothing for any other text ("", "+", "+-5", "5.0", "1e3",
// " 5", "0x10").
std::optional<std::int64_t> ParseStrictInteger(std::string_view text);
