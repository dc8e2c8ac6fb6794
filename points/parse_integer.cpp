/*
 * Reads a 32-bit signed integer in one left-to-right scan: spaces, sign, base prefix, digits. Both
 * bases gather their digits in an unsigned 32-bit value and test it before each multiplication, so
 * the accumulation cannot wrap. The throwing variant delegates to the optional one and adds only
 * the error.
 */
#include "points/parse_integer.h"

#include <cstddef>

#include "points/conversion_error.h"

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::size_t pos = 0;
  const std::size_t size = text.size();
  while (pos < size && text[pos] == ' ') ++pos;

  bool negative = false;
  if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  const bool hexadecimal =
      pos < size &&
      (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X' ||
       (text[pos] == '0' && pos + 1 < size && (text[pos + 1] == 'x' || text[pos + 1] == 'X')));
  if (hexadecimal) {
    // A '0' here can only open "0x" or "0X", since a plain leading zero fails the test above.
    pos += text[pos] == '0' ? 2 : 1;
    const std::size_t firstDigit = pos;
    std::uint32_t value = 0;
    for (; pos < size; ++pos) {
      const int digit = HexDigitValue(text[pos]);
      if (digit < 0) return std::nullopt;
      // At most eight significant digits: the value is a 32-bit pattern, not a magnitude.
      if (value > 0x0FFFFFFFu) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (pos == firstDigit) return std::nullopt;
    // Negating the pattern in unsigned arithmetic keeps -$80000000 well defined.
    if (negative) value = 0u - value;
    // The top bit becomes the sign: "$FFFFFFFF" gives -1, and so does "-$1".
    return static_cast<std::int32_t>(value);
  }

  const std::size_t firstDigit = pos;
  std::uint32_t magnitude = 0;
  for (; pos < size; ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    // A magnitude of 214748364 may still take a digit, giving at most 2147483649, which fits in 32
    // unsigned bits; the exact limits are tested after the loop.
    if (magnitude > 214748364u) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Empty text, spaces alone or a lone sign end here.
  if (pos == firstDigit) return std::nullopt;
  if (negative) {
    // The negative side reaches one further, so "-2147483648" converts while "2147483648" does
    // not.
    if (magnitude > 2147483648u) return std::nullopt;
    return static_cast<std::int32_t>(0u - magnitude);
  }
  if (magnitude > 2147483647u) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

std::int32_t ParseIntegerOrThrow(std::string_view text) {
  const std::optional<std::int32_t> value = ParseInteger(text);
  if (!value) throw NotAnIntegerError(text);
  return *value;
}
