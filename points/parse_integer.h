#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Converts a 32-bit signed integer: leading spaces, one optional sign, then decimal digits or,
// after "$", "x", "X", "0x" or "0X", up to eight significant hexadecimal digits read as a 32-bit
// pattern. The digits must run to the end of the text. Returns nothing for any other text and for
// a decimal magnitude outside the 32-bit range. This is the rule of the run's minimum count and
// the settings file; point numbers in tables from elsewhere are read by tables/strict_number.h.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// As ParseInteger; throws ConversionError "'<text>' is not a valid integer value".
std::int32_t ParseIntegerOrThrow(std::string_view text);
